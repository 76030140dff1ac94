#pragma once
// Recurring payments that fall due become expenses: once at start, then periodically, and on
// demand (`quibra-backend --run-recurring`, used by `backendctl run-recurring`).
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "core/result.hpp"
#include "db/db.hpp"

namespace quibra::recurring {

// The local calendar day of the machine, YYYY-MM-DD.
std::string local_today();

// At most this many periods of one payment are posted per run: a year of weekly payments,
// so any backlog the write check lets in of the most frequent kind clears in one run, while a
// payment far behind adds no more than 53 expenses (and webhook reports) an hour; the rest
// follows on the next runs.
constexpr int kMaxPeriodsPerRun = 53;

// Posts the periods due on or before `today` (YYYY-MM-DD), at most `max_periods` per payment,
// committing user by user; returns the expenses written.
Result<long, db::DbError> post_due(db::Connection& conn, const std::string& today,
                                   int max_periods = kMaxPeriodsPerRun);

// Runs post_due for the local day at once and then every `every`, until destroyed.
class Schedule {
 public:
  Schedule(db::Pool& pool, std::chrono::seconds every);
  ~Schedule();
  Schedule(const Schedule&) = delete;
  Schedule& operator=(const Schedule&) = delete;

 private:
  void run();
  db::Pool& pool_;
  std::chrono::seconds every_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quibra::recurring
