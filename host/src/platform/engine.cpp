#include "platform/engine.hpp"

namespace quibra::host::platform {

void configure_web_engine() {
  // The JIT stays on. In the host's own view, building, sorting and grouping 100,000
  // expense-like objects, a JSON round trip and a 5,000-row table update took 2.6x as long
  // without it (median; 2.2x best), the table alone 3x, against 6 MB less memory at rest and
  // 60 MB less after the work. Home and Stats recompute over every expense on each change,
  // so the time is what users feel. A JSC_useJIT in the environment still decides, for
  // profiling; bench/host/run repeats the comparison.
}

}  // namespace quibra::host::platform
