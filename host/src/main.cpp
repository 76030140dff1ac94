/*
 * Sets the variant's fields from build-time macros, then lets run() do everything and supply the
 * exit code.
 */
#include "app/startup.hpp"

int main(int argc, char** argv) {
  quibra::host::app::Variant variant;
#ifdef QUIBRA_ALLOW_AUTOMATION
  variant.allow_automation = true;
#endif
#ifdef QUIBRA_TEST_VERSION
  variant.version = QUIBRA_TEST_VERSION;
#endif
#ifdef QUIBRA_DEV_SERVER
  variant.dev_server = QUIBRA_DEV_SERVER;
#endif
  return quibra::host::app::run(variant, argc, argv);
}
