#pragma once

#include "app/ports.hpp"
#include "log/log.hpp"

namespace quibra::host::facilities::process {
// plugin:process|exit and plugin:process|restart.
void install(app::Setup& setup, app::Lifecycle& lifecycle, host::log::Log& log);
}  // namespace quibra::host::facilities::process
