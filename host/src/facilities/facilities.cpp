/*
 * Registers the page's commands for logging, updates, opening addresses, quitting, deep links and
 * the window shell's defaults, with one install function for each group. The groups share one
 * application context: handlers go into its command registry, and all but the defaults also add a
 * named set-up step. Each handler reads its own arguments from the call, then acts through the
 * context's services, events or URL list. Many handlers hold the context by reference, so it must
 * outlive the registry's use of them.
 */
#include "facilities/facilities.hpp"

#include <spdlog/spdlog.h>

#include <regex>

namespace quibra::host {

using bridge::Call;
using bridge::Json;
using bridge::Reply;

namespace {

// Builds full names such as "plugin:shell|execute" from the facility and the bare command.
void add_unsupported(app::Context& context, std::string_view facility,
                     std::initializer_list<std::string_view> commands) {
  for (auto command : commands)
    context.commands.add_unsupported("plugin:" + std::string(facility) + "|" +
                                     std::string(command));
}

// A missing argument and one of another type look the same to the caller, so handlers that need
// the text test for empty.
std::string string_arg(const Call& call, const char* name) {
  auto it = call.args.find(name);
  return it != call.args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

namespace log {
void install(app::Context& context) {
  context.install({"log", [] { return ok(); }});
  // The handler below keeps its own share of this logger, so the local variable may go when
  // install returns.
  auto logger = context.log->module("webview");
  context.commands.add("plugin:log|log", [logger](const Call& call, const Reply& reply) {
    // Levels as numbers 1 (trace) to 5 (error), or as names.
    spdlog::level::level_enum level = spdlog::level::info;
    if (auto it = call.args.find("level"); it != call.args.end()) {
      // Only integers are read as numbers; a level of any other JSON type than integer or string
      // leaves the default, info.
      if (it->is_number_integer()) {
        static constexpr spdlog::level::level_enum by_number[] = {
            spdlog::level::trace, spdlog::level::debug, spdlog::level::info, spdlog::level::warn,
            spdlog::level::err};
        const int n = it->get<int>();
        // Level 4 takes index 3, which is warn. Numbers outside 1 to 5 keep info, and the test
        // also guards the array index.
        if (n >= 1 && n <= 5) level = by_number[n - 1];
      } else if (it->is_string()) {
        level = spdlog::level::from_str(it->get<std::string>());
        // spdlog answers off for a name it does not know, so without this line a record with a
        // misspelt level would be lost.
        if (level == spdlog::level::off) level = spdlog::level::info;
      }
    }
    // The message goes in as an argument, so braces in the page's text are not read as a format.
    logger->log(level, "{}", string_arg(call, "message"));
    reply.ok();
  });
}
}  // namespace log

namespace updater {
void install(app::Context& context) {
  context.install({"updater", [&context] {
                     context.log->module("updater")->debug("updater registered");
                     return ok();
                   }});
  // Every updater command fails with the same text, so the page gets an answer and not an unknown
  // command.
  for (const char* command : {"check", "download", "download_and_install", "install"})
    context.commands.add(
        std::string("plugin:updater|") + command,
        [](const Call&, const Reply& reply) { reply.fail(std::string(kUnavailable)); });
}
}  // namespace updater

namespace shell {
// The pattern is compiled once, on first use. It is case-sensitive and needs at least two
// characters after the prefix, the first a word character: \w+ gives one back so that .+ can
// match, so "tel:12" passes and "tel:1" does not.
bool may_open(std::string_view address) {
  static const std::regex pattern(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
  return std::regex_search(address.begin(), address.end(), pattern);
}

void install(app::Context& context) {
  context.install({"shell", [] { return ok(); }});
  auto logger = context.log->module("shell");
  context.commands.add("plugin:shell|open", [&context, logger](const Call& call,
                                                               const Reply& reply) {
    const std::string address = string_arg(call, "path");
    // A missing path reads as empty text, which the pattern refuses too, so it needs no test of
    // its own.
    if (!may_open(address)) {
      logger->warn("refused to open {}", log::redact_url(address));
      return reply.fail(
          "refused to open the address: only mailto:, tel:, http and https addresses are opened");
    }
    logger->info("opening {}", log::redact_url(address));
    // The outcome arrives through a callback, so reply and logger are captured by value and do not
    // depend on this handler still running. The page is answered exactly once, from whichever
    // branch is taken.
    context.services->open_uri(address, [reply, logger](Status status) {
      if (status) return reply.ok();
      logger->error("open failed: {}", status.error().message);
      reply.fail(status.error().message);
    });
  });
  add_unsupported(context, "shell", {"execute", "spawn", "stdin_write", "kill"});
}
}  // namespace shell

namespace process {
void install(app::Context& context) {
  context.install({"process", [] { return ok(); }});
  auto logger = context.log->module("process");
  context.commands.add(
      "plugin:process|exit", [&context, logger](const Call& call, const Reply& reply) {
        // A missing or non-integer code means a normal exit with status 0.
        int code = 0;
        if (auto it = call.args.find("code"); it != call.args.end() && it->is_number_integer())
          code = it->get<int>();
        logger->info("exit requested with status {}", code);
        // The answer is given before quitting starts, since afterwards there may be no page or
        // loop left to carry it.
        reply.ok();
        context.services->quit(code);
      });
  context.commands.add("plugin:process|restart", [&context, logger](const Call&, const Reply&) {
    logger->info("restart requested");
    context.services->restart();  // does not return an answer: the process ends
  });
}
}  // namespace process

namespace deeplink {
void install(app::Context& context) {
  // The exchange empties startup_urls as it hands them over, so they are opened once even if this
  // step runs again.
  context.install({"deep-link", [&context] {
                     // The first start's own URLs are the first open request.
                     if (!context.startup_urls.empty())
                       context.open_request(std::exchange(context.startup_urls, {}));
                     return ok();
                   }});
  context.commands.add("plugin:deep-link|get_current", [&context](const Call&, const Reply& reply) {
    reply.ok(context.urls.as_json());
  });
  add_unsupported(context, "deep-link", {"register", "unregister", "is_registered"});
}

// Gives the same list as get_current, under the host's own command name.
void register_host_command(app::Context& context) {
  context.commands.add("get_startup_deeplink", [&context](const Call&, const Reply& reply) {
    reply.ok(context.urls.as_json());
  });
}
}  // namespace deeplink

namespace core {
void install_defaults(app::Context& context) {
  // Returns a reference looked up at each call, so handlers see the configuration as it is then
  // and no copy is made. Each handler below carries its own copy of this small function.
  auto config = [&context]() -> const app::Config& { return context.startup->config; };

  context.commands.add("plugin:app|version",
                       [config](const Call&, const Reply& r) { r.ok(config().version); });
  context.commands.add("plugin:app|name",
                       [config](const Call&, const Reply& r) { r.ok(config().product_name); });
  context.commands.add("plugin:app|identifier",
                       [config](const Call&, const Reply& r) { r.ok(config().identifier); });
  context.commands.add("plugin:app|shell_version", [&context](const Call&, const Reply& r) {
    r.ok(context.services->shell_version());
  });
  context.commands.add("plugin:app|supports_multiple_windows",
                       [](const Call&, const Reply& r) { r.ok(false); });
  context.commands.add("plugin:window|title",
                       [config](const Call&, const Reply& r) { r.ok(config().window.title); });
  context.commands.add("plugin:window|get_all_windows", [config](const Call&, const Reply& r) {
    // The page expects a list, so the single window's label is wrapped in an array.
    r.ok(Json::array({config().window.label}));
  });
  context.commands.add("plugin:resources|close", [](const Call&, const Reply& r) { r.ok(); });

  context.commands.add("plugin:event|listen", [&context](const Call& call, const Reply& reply) {
    const std::string event = string_arg(call, "event");
    auto handler = call.args.find("handler");
    // id_of may also find no id in a handler that is present, so both cases meet in the one test
    // below.
    auto id = handler == call.args.end() ? std::nullopt : bridge::id_of(*handler);
    if (event.empty() || !id) return reply.fail("invalid arguments: expected event and handler");
    reply.ok(context.events.listen(event, *id));
  });
  context.commands.add("plugin:event|unlisten", [&context](const Call& call, const Reply& reply) {
    auto found = call.args.find("eventId");
    auto id = found == call.args.end() ? std::nullopt : bridge::id_of(*found);
    // Without an id there is no subscription to look for, so the hub is left alone.
    if (!id) return reply.fail("invalid arguments: expected event and eventId");
    context.events.unlisten(string_arg(call, "event"), *id);
    reply.ok();
  });
  // Sending goes through the context and not straight to its event hub, unlike listen and
  // unlisten.
  const auto emit = [&context](const Call& call, const Reply& reply) {
    const std::string event = string_arg(call, "event");
    if (event.empty()) return reply.fail("invalid arguments: expected event");
    auto payload = call.args.find("payload");
    // A missing payload becomes null, so an event can be sent by name alone.
    context.emit(event, payload == call.args.end() ? Json(nullptr) : *payload);
    reply.ok();
  };
  context.commands.add("plugin:event|emit", emit);
  context.commands.add("plugin:event|emit_to", emit);

  // The rest of the granted set is known and answers "not supported".
  for (const auto& group : bridge::granted_groups())
    for (auto command : group.commands)
      context.commands.add_unsupported(bridge::command_name(group.facility, command));
}
}  // namespace core

}  // namespace quibra::host
