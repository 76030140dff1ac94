#pragma once

#include <string_view>

#include "app/ports.hpp"
#include "log/log.hpp"

namespace quibra::host::facilities::updater {
inline constexpr std::string_view kUnavailable = "updater not available yet";
void install(app::Setup& setup, host::log::Log& log);
}  // namespace quibra::host::facilities::updater
