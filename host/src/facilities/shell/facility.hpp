#pragma once

#include <string_view>

#include "app/ports.hpp"
#include "log/log.hpp"

namespace quibra::host::facilities::shell {
// Mail addresses, telephone numbers and http(s) addresses only.
bool may_open(std::string_view address);
void install(app::Setup& setup, app::Opener& opener, host::log::Log& log);
}  // namespace quibra::host::facilities::shell
