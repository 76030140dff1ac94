#pragma once

#include "log/log.hpp"
#include "ports/ports.hpp"

namespace quibra::host::facilities::log {
// plugin:log|log: records from the page, under the "webview" module.
void install(ports::Setup& setup, host::log::Log& log);
}  // namespace quibra::host::facilities::log
