/*
 * Writes log records sent by the page into the host's log under their own module name. A level
 * that is missing or not understood becomes info, so a record is not refused for it.
 */
#include "facilities/log/facility.hpp"

#include <spdlog/spdlog.h>

#include "facilities/arguments.hpp"

namespace quibra::host::facilities::log {

void install(ports::Setup& setup, host::log::Log& log) {
  setup.facility({"log", [] { return ok(); }});
  auto logger = log.module("webview");
  setup.command("plugin:log|log", [logger](const bridge::Call& call, const bridge::Reply& reply) {
    // Levels as numbers 1 (trace) to 5 (error), or as names.
    spdlog::level::level_enum level = spdlog::level::info;
    if (auto it = call.args.find("level"); it != call.args.end()) {
      if (it->is_number_integer()) {
        static constexpr spdlog::level::level_enum by_number[] = {
            spdlog::level::trace, spdlog::level::debug, spdlog::level::info, spdlog::level::warn,
            spdlog::level::err};
        const int n = it->get<int>();
        // Number 1 is index 0, trace; out-of-range numbers keep info.
        if (n >= 1 && n <= 5) level = by_number[n - 1];
      } else if (it->is_string()) {
        level = spdlog::level::from_str(it->get<std::string>());
        // off is what spdlog returns for an unknown name, and logging at off would lose the
        // message.
        if (level == spdlog::level::off) level = spdlog::level::info;
      }
    }
    // Passing the text as an argument keeps its braces from being read as a format.
    logger->log(level, "{}", string_arg(call, "message"));
    reply.ok();
  });
}

}  // namespace quibra::host::facilities::log
