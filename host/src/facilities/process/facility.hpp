#pragma once

#include "log/log.hpp"
#include "ports/ports.hpp"

namespace quibra::host::facilities::process {
// plugin:process|exit and plugin:process|restart.
void install(ports::Setup& setup, ports::Lifecycle& lifecycle, host::log::Log& log);
}  // namespace quibra::host::facilities::process
