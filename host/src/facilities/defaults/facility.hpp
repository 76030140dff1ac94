#pragma once

#include "app/ports.hpp"

namespace quibra::host::facilities::defaults {
// The window shell's default commands that the host answers: application and window
// queries, event subscription and sending. The rest of the granted default set is not
// offered and answers "not found".
void install(app::Setup& setup, const app::AppInfo& info, app::EventHub& events);
}  // namespace quibra::host::facilities::defaults
