#pragma once

#include "app/ports.hpp"
#include "log/log.hpp"

namespace quibra::host::facilities::log {
// plugin:log|log: records from the page, under the "webview" module.
void install(app::Setup& setup, host::log::Log& log);
}  // namespace quibra::host::facilities::log
