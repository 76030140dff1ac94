/*
 * Lets the page end or restart the application through the lifecycle port, which must outlive both
 * handlers.
 */
#include "facilities/process/facility.hpp"

#include <spdlog/spdlog.h>

namespace quibra::host::facilities::process {

void install(ports::Setup& setup, ports::Lifecycle& lifecycle, host::log::Log& log) {
  setup.facility({"process", [] { return ok(); }});
  auto logger = log.module("process");
  setup.command("plugin:process|exit", [&lifecycle, logger](const bridge::Call& call,
                                                            const bridge::Reply& reply) {
    int code = 0;
    // Anything but an integer leaves status 0.
    if (auto it = call.args.find("code"); it != call.args.end() && it->is_number_integer())
      code = it->get<int>();
    logger->info("exit requested with status {}", code);
    // The reply comes first because quitting may take down the page that waits for it.
    reply.ok();
    lifecycle.quit(code);
  });
  setup.command("plugin:process|restart",
                [&lifecycle, logger](const bridge::Call&, const bridge::Reply&) {
                  // Logged beforehand, as nothing after the restart call can be counted on to run.
                  logger->info("restart requested");
                  lifecycle.restart();  // no answer: the process ends
                });
}

}  // namespace quibra::host::facilities::process
