#include "platform/engine.hpp"

#include <glib.h>

namespace quibra::host::platform {

void configure_web_engine() {
  // Our pages are forms, lists and small charts: the interpreter runs them fast enough, and
  // without the JIT tiers the web process is about 10 MB smaller and holds no writable code.
  // A JSC_useJIT already in the environment wins, for profiling.
  g_setenv("JSC_useJIT", "false", FALSE);
}

}  // namespace quibra::host::platform
