#pragma once

namespace quibra::host::platform {

// Settings the web engine reads from the environment, for this process and the web and
// network processes it starts. Call first, before any other thread exists. The benchmark's
// floor program calls it too, so it runs the engine as the host ships it.
void configure_web_engine();

}  // namespace quibra::host::platform
