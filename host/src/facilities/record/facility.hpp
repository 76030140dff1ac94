#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "log/log.hpp"
#include "ports/ports.hpp"

namespace spdlog {
class logger;
}

namespace quibra::host::facilities::record {

inline constexpr const char* kEvent = "record://requested";

// A request to start the voice panel's recording, from `quibra --record` or the launcher's
// action. It waits until the panel takes it, so a first start loses nothing while its window
// opens and Home loads; one that nobody took soon enough is dropped, so the microphone never
// comes on long after the ask.
class RecordRequests {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kLifetime = std::chrono::seconds(30);

  RecordRequests(ports::EventHub& events, host::log::Log& log,
                 std::function<Clock::time_point()> now = Clock::now);

  // Main thread: keeps the request and tells every page.
  void raise();
  // True once per request, while it is fresh.
  bool take();

 private:
  ports::EventHub& events_;
  std::shared_ptr<spdlog::logger> logger_;
  std::function<Clock::time_point()> now_;
  std::mutex mutex_;
  std::optional<Clock::time_point> raised_at_;
};

// take_record_request; the first start's own request is raised when the facility is set up.
void install(ports::Setup& setup, RecordRequests& requests, bool& startup_record);

}  // namespace quibra::host::facilities::record
