#pragma once

#include <string_view>

#include "app/context.hpp"

// Each install adds a facility's commands to the registry and its set-up step to the
// start-up sequence.
namespace quibra::host::log {
void install(app::Context& context);
}
namespace quibra::host::updater {
inline constexpr std::string_view kUnavailable = "updater not available yet";
void install(app::Context& context);
}  // namespace quibra::host::updater
namespace quibra::host::shell {
// Mail addresses, telephone numbers and http(s) addresses only.
bool may_open(std::string_view address);
void install(app::Context& context);
}  // namespace quibra::host::shell
namespace quibra::host::process {
void install(app::Context& context);
}
namespace quibra::host::deeplink {
void install(app::Context& context);
// The host's own command, get_startup_deeplink.
void register_host_command(app::Context& context);
}  // namespace quibra::host::deeplink
namespace quibra::host::core {
// The window shell's default set: application, events, images, menus, paths,
// resources, tray, web view and window queries.
void install_defaults(app::Context& context);
}  // namespace quibra::host::core
