#pragma once

#include "ports/ports.hpp"

namespace quibra::host::facilities::defaults {
// The window shell's default commands that the host answers: application and window
// queries, event subscription and sending. The rest of the granted default set is not
// offered and answers "not found".
void install(ports::Setup& setup, const ports::AppInfo& info, ports::EventHub& events);
}  // namespace quibra::host::facilities::defaults
