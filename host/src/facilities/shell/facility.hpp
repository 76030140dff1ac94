#pragma once

#include <string_view>

#include "log/log.hpp"
#include "ports/ports.hpp"

namespace quibra::host::facilities::shell {
// Mail addresses, telephone numbers and http(s) addresses only.
bool may_open(std::string_view address);
void install(ports::Setup& setup, ports::Opener& opener, host::log::Log& log);
}  // namespace quibra::host::facilities::shell
