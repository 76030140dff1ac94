#include "facilities/updater/facility.hpp"

#include <spdlog/spdlog.h>

namespace quibra::host::facilities::updater {

void install(app::Setup& setup, host::log::Log& log) {
  auto logger = log.module("updater");
  setup.facility({"updater", [logger] {
                    logger->debug("updater registered");
                    return ok();
                  }});
  for (const char* command : {"check", "download", "download_and_install", "install"})
    setup.command(std::string("plugin:updater|") + command,
                  [](const bridge::Call&, const bridge::Reply& reply) {
                    reply.fail(std::string(kUnavailable));
                  });
}

}  // namespace quibra::host::facilities::updater
