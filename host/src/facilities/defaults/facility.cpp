/*
 * Answers the page's questions about the application and its window, and connects page events to
 * the event hub. The queries are small functions over the application info, wrapped by one helper,
 * while the event commands check their arguments before they touch the hub. Handlers keep
 * references to the info and the hub, so both must outlive them.
 */
#include "facilities/defaults/facility.hpp"

#include "facilities/arguments.hpp"
#include "ports/context.hpp"

namespace quibra::host::facilities::defaults {

using bridge::Call;
using bridge::Json;
using bridge::Reply;

void install(ports::Setup& setup, const ports::AppInfo& info, ports::EventHub& events) {
  // The value is read at each call, not at registration. The helper itself holds setup by
  // reference but is used only inside this function.
  const auto answer = [&setup, &info](std::string name, auto value_of) {
    setup.command(std::move(name),
                  [&info, value_of](const Call&, const Reply& reply) { reply.ok(value_of(info)); });
  };
  answer("plugin:app|version", [](const ports::AppInfo& i) { return i.config().version; });
  answer("plugin:app|name", [](const ports::AppInfo& i) { return i.config().product_name; });
  answer("plugin:app|identifier", [](const ports::AppInfo& i) { return i.config().identifier; });
  answer("plugin:app|shell_version", [](const ports::AppInfo& i) { return i.shell_version(); });
  answer("plugin:app|supports_multiple_windows", [](const ports::AppInfo&) { return false; });
  answer("plugin:window|title", [](const ports::AppInfo& i) { return i.config().window.title; });
  // The host reports one window, as an array holding its label.
  answer("plugin:window|get_all_windows",
         [](const ports::AppInfo& i) { return Json::array({i.config().window.label}); });
  // Nothing is released here; the call is simply answered as done.
  setup.command("plugin:resources|close", [](const Call&, const Reply& reply) { reply.ok(); });

  setup.command("plugin:event|listen", [&events](const Call& call, const Reply& reply) {
    const std::string event = string_arg(call, "event");
    auto handler = call.args.find("handler");
    // A missing handler and one that id_of cannot read both end as no id, and are refused together
    // below.
    auto id = handler == call.args.end() ? std::nullopt : bridge::id_of(*handler);
    if (event.empty() || !id) return reply.fail("invalid arguments: expected event and handler");
    reply.ok(events.listen(event, *id));
  });
  setup.command("plugin:event|unlisten", [&events](const Call& call, const Reply& reply) {
    auto found = call.args.find("eventId");
    auto id = found == call.args.end() ? std::nullopt : bridge::id_of(*found);
    if (!id) return reply.fail("invalid arguments: expected event and eventId");
    events.unlisten(string_arg(call, "event"), *id);
    reply.ok();
  });
  const auto emit = [&events](const Call& call, const Reply& reply) {
    const std::string event = string_arg(call, "event");
    if (event.empty()) return reply.fail("invalid arguments: expected event");
    auto payload = call.args.find("payload");
    // A missing payload is sent as null, so listeners still get the event.
    events.emit(event, payload == call.args.end() ? Json(nullptr) : *payload);
    reply.ok();
  };
  // Both names share this handler, which reads only the event and the payload.
  setup.command("plugin:event|emit", emit);
  setup.command("plugin:event|emit_to", emit);
}

}  // namespace quibra::host::facilities::defaults
