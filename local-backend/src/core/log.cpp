/*
 * Writes one line to standard error per call, stamped in UTC. The time is taken before the lock,
 * so lines from competing threads may appear slightly out of stamp order.
 */
#include "core/log.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace quibra {

void log_line(std::string_view level, std::string_view module, std::string_view message) {
  static std::mutex mu;
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "[%Y-%m-%d][%H:%M:%S]", &tm);
  std::lock_guard lock(mu);
  // The views need not end in NUL, so each is printed with its length.
  std::fprintf(stderr, "%s[%.*s][%.*s] %.*s\n", stamp, static_cast<int>(level.size()), level.data(),
               static_cast<int>(module.size()), module.data(), static_cast<int>(message.size()),
               message.data());
  std::fflush(stderr);
}

}  // namespace quibra
