/*
 * Carries commands from a page to their handlers and sends events and channel messages back. A
 * call passes through dispatch, which looks up the handler in the registry, asks the access table,
 * and runs the handler with a Reply whose copies share one sink. Events does no sending itself:
 * emit returns the deliveries and leaves them to the caller. Registration and granting are
 * separate, so a command needs both before a page can use it.
 */
#include "bridge/bridge.hpp"

#include <algorithm>

#include "core/text.hpp"

namespace quibra::host::bridge {

Reply::Reply(Sink sink) : state_(std::make_shared<State>()) {
  state_->sink = std::move(sink);
}

// The first caller takes the sink and leaves null behind, so later answers and the State
// destructor find nothing to call. The sink runs after the lock is dropped; one that answered the
// same reply again would otherwise block on the mutex.
void Reply::answer(Result<Json> result) const {
  Sink sink;
  {
    std::lock_guard lock(state_->mutex);
    sink = std::exchange(state_->sink, nullptr);
  }
  if (sink) sink(std::move(result));
}

void Reply::ok(Json value) const {
  answer(std::move(value));
}
void Reply::fail(std::string message) const {
  // Qualified because the member of the same name hides the namespace function that builds the
  // error.
  answer(quibra::host::fail(std::move(message)));
}

// A later add replaces the earlier handler, including a placeholder from add_known.
void Registry::add(std::string name, Handler handler) {
  handlers_.insert_or_assign(std::move(name), std::move(handler));
}

// emplace keeps an existing handler, so the order of add and add_known does not matter. The
// placeholder runs only if the name is granted after all; otherwise dispatch refuses the call
// first.
void Registry::add_known(std::string name) {
  handlers_.emplace(std::move(name), [](const Call& call, const Reply& reply) {
    reply.fail("Command " + printable(call.name) + " not found");
  });
}

// The pointer refers to the map's own entry and stays valid as other commands are added, since map
// nodes do not move.
const Handler* Registry::find(std::string_view name) const {
  auto it = handlers_.find(name);
  return it == handlers_.end() ? nullptr : &it->second;
}

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  for (const auto& [name, handler] : handlers_) out.push_back(name);
  return out;
}

AccessTable::AccessTable(std::set<std::string, std::less<>> granted, std::string window,
                         std::vector<std::string> origins)
    : granted_(std::move(granted)), window_(std::move(window)), origins_(std::move(origins)) {}

// Built once on first use. Listing a command here does not implement it: without a handler,
// dispatch answers "not found".
const std::vector<CommandGroup>& granted_groups() {
  static const std::vector<CommandGroup> groups = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "supports_multiple_windows", "version", "shell_version"}},
      {"deep-link", {"get_current"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"log", {"log"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"process", {"exit", "restart"}},
      {"resources", {"close"}},
      {"shell", {"open"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
        "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
        "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
        "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
        "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
        "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
        "scale_factor",       "scene_identifier",   "theme",           "title"}},
  };
  return groups;
}

// "shell" and "open" give "plugin:shell|open", the same form in which handlers must be registered.
std::string command_name(std::string_view facility, std::string_view command) {
  return "plugin:" + std::string(facility) + "|" + std::string(command);
}

AccessTable AccessTable::standard(std::vector<std::string> origins) {
  std::set<std::string, std::less<>> granted;
  for (const CommandGroup& group : granted_groups())
    for (std::string_view command : group.commands)
      granted.insert(command_name(group.facility, command));
  // The host's own commands have no plugin prefix, so they are granted outside the groups.
  granted.insert("get_startup_deeplink");
  granted.insert("take_record_request");
  return AccessTable(std::move(granted), "main", std::move(origins));
}

// All three must match exactly, case included. An empty origin, as origin_of returns for an
// address without a scheme, passes only if it is in the list.
bool AccessTable::allows(std::string_view name, std::string_view window,
                         std::string_view origin) const {
  return window == window_ &&
         std::find(origins_.begin(), origins_.end(), origin) != origins_.end() &&
         granted_.contains(name);
}

void dispatch(const Registry& registry, const AccessTable& access, const Call& call,
              const Reply& reply) {
  // Looked up before access is checked, so an unknown name and a known but ungranted one get
  // different texts.
  const Handler* handler = registry.find(call.name);
  if (!handler) return reply.fail("Command " + printable(call.name) + " not found");
  if (!access.allows(call.name, call.window, call.origin))
    return reply.fail("Command " + printable(call.name) + " not allowed by ACL");
  (*handler)(call, reply);
}

// Ids start at 1 and are not reused, even after clear, so a late unlisten from a replaced page
// cannot remove a new page's subscription.
std::uint64_t Events::listen(std::string event, std::uint64_t handler) {
  const std::uint64_t id = next_id_++;
  listeners_.emplace(id, Listener{std::move(event), handler});
  return id;
}

// Does nothing unless the id exists and belongs to the named event.
void Events::unlisten(std::string_view event, std::uint64_t id) {
  auto it = listeners_.find(id);
  if (it != listeners_.end() && it->second.event == event) listeners_.erase(it);
}

// Deliveries come in subscription order, because the map is sorted by rising id. Each carries its
// own copy of the payload.
std::vector<Events::Delivery> Events::emit(std::string_view event, const Json& payload) const {
  std::vector<Delivery> out;
  for (const auto& [id, listener] : listeners_)
    if (listener.event == event)
      out.push_back({listener.handler, Json{{"event", event}, {"id", id}, {"payload", payload}}});
  return out;
}

void Events::clear() {
  listeners_.clear();
}

// {"__QUIBRA_CHANNEL__": 7} gives channel 7; an id of -1 or "7" is an error. The contains test
// must come first, as indexing a const object with a missing key is undefined.
Result<Channel> Channel::from_arg(const Json& value, Send send) {
  if (value.is_object() && value.contains("__QUIBRA_CHANNEL__"))
    if (auto id = id_of(value["__QUIBRA_CHANNEL__"])) return Channel(*id, std::move(send));
  return fail("expected a Channel argument");
}

// Indexes run 0, 1, 2 and so on. A copied Channel counts on its own, so sending through two copies
// would repeat indexes.
void Channel::send(Json message) {
  send_(id_, Json{{"index", next_index_++}, {"message", std::move(message)}});
}

std::string printable(std::string_view name) {
  return escape_bytes(name, is_control, "\\u%04X");
}

// Unsigned is tried first because values above the signed 64-bit maximum fit only there.
// Floating-point numbers are refused, even 5.0.
std::optional<std::uint64_t> id_of(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return std::nullopt;
}

std::string origin_of(std::string_view uri) {
  const std::size_t colon = uri.find("://");
  if (colon == std::string_view::npos || colon == 0) return {};
  // The search starts after "://" so its slashes do not end the origin. Cutting here first also
  // keeps an @ in the path from being taken for userinfo. With no delimiter, the whole rest is
  // kept.
  const std::size_t end = uri.find_first_of("/?#", colon + 3);
  std::string origin(uri.substr(0, end));
  // Only the scheme is lowered; the host keeps its spelling.
  for (std::size_t i = 0; i < colon; ++i)
    origin[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(origin[i])));
  // Userinfo is not part of an origin.
  if (const std::size_t at = origin.find('@', colon + 3); at != std::string::npos)
    origin.erase(colon + 3, at - colon - 2);
  return origin;
}

}  // namespace quibra::host::bridge
