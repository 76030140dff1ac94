/*
 * Keeps at most one pending recording request, as a timestamp: raising stores or renews it and
 * emits the event, and taking clears it and checks its age.
 */
#include "facilities/record/facility.hpp"

#include <spdlog/spdlog.h>

namespace quibra::host::facilities::record {

RecordRequests::RecordRequests(ports::EventHub& events, host::log::Log& log,
                               std::function<Clock::time_point()> now)
    : events_(events), logger_(log.module("record")), now_(std::move(now)) {}

void RecordRequests::raise() {
  {
    // Held only while the time is stored, before the event goes out, so a take that answers the
    // event finds the request and a free mutex.
    std::lock_guard lock(mutex_);
    raised_at_ = now_();
  }
  logger_->info("recording requested");
  events_.emit(kEvent, nullptr);
}

bool RecordRequests::take() {
  std::lock_guard lock(mutex_);
  // Cleared even when stale; a request exactly 30 seconds old still counts.
  const auto raised = std::exchange(raised_at_, std::nullopt);
  return raised && now_() - *raised <= kLifetime;
}

void install(ports::Setup& setup, RecordRequests& requests, bool& startup_record) {
  setup.facility({"record", [&requests, &startup_record] {
                    if (std::exchange(startup_record, false)) requests.raise();
                    return ok();
                  }});
  setup.command(
      "take_record_request",
      [&requests](const bridge::Call&, const bridge::Reply& reply) { reply.ok(requests.take()); });
}

}  // namespace quibra::host::facilities::record
