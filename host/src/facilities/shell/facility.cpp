/*
 * Opens addresses from the page through the opener port, after matching them against a short list
 * of schemes. A refused address is answered at once, an accepted one when the opener reports back.
 */
#include "facilities/shell/facility.hpp"

#include <spdlog/spdlog.h>

#include <regex>

#include "facilities/arguments.hpp"

namespace quibra::host::facilities::shell {

// Matching is case-sensitive and wants two characters or more after the prefix: "tel:12" passes,
// "tel:1" does not.
bool may_open(std::string_view address) {
  static const std::regex pattern(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
  return std::regex_search(address.begin(), address.end(), pattern);
}

void install(ports::Setup& setup, ports::Opener& opener, host::log::Log& log) {
  setup.facility({"shell", [] { return ok(); }});
  auto logger = log.module("shell");
  setup.command("plugin:shell|open", [&opener, logger](const bridge::Call& call,
                                                       const bridge::Reply& reply) {
    const std::string address = string_arg(call, "path");
    if (!may_open(address)) {
      logger->warn("refused to open {}", host::log::redact_url(address));
      return reply.fail(
          "refused to open the address: only mailto:, tel:, http and https addresses are opened");
    }
    logger->info("opening {}", host::log::redact_url(address));
    // Reply and logger are copied into the callback, which may run after this handler has
    // returned.
    opener.open_uri(address, [reply, logger](Status status) {
      if (status) return reply.ok();
      logger->error("open failed: {}", status.error().message);
      reply.fail(status.error().message);
    });
  });
  // These names are registered as refused, so they never reach the opener.
  for (const char* command : {"execute", "spawn", "stdin_write", "kill"})
    setup.refused_command(std::string("plugin:shell|") + command);
}

}  // namespace quibra::host::facilities::shell
