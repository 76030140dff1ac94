#include "recurring/job.hpp"

#include <ctime>

#include "core/log.hpp"

namespace quibra::recurring {

std::string local_today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[11];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

Result<long, db::DbError> post_due(db::Connection& conn, const std::string& today,
                                   int max_periods) {
  auto users = conn.exec("SELECT jobs.users_with_due_recurring($1::date)", {today});
  if (!users) return fail(users.error());
  long posted = 0;
  // One transaction per user (each statement commits on its own), so a failure or a long
  // backlog of one user leaves what the others got in place.
  for (const auto& row : users->rows) {
    if (!row[0]) continue;
    auto rows = conn.exec("SELECT jobs.post_due_recurring($1::date, $2, $3::int)",
                          {today, *row[0], std::to_string(max_periods)});
    if (!rows) return fail(rows.error());
    if (const auto& count = rows->at(0, 0)) posted += std::stol(*count);
  }
  return posted;
}

Schedule::Schedule(db::Pool& pool, std::chrono::seconds every)
    : pool_(pool), every_(every), thread_([this] { run(); }) {}

Schedule::~Schedule() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void Schedule::run() {
  std::unique_lock lock(mu_);
  while (!stopping_) {
    lock.unlock();
    if (auto conn = pool_.acquire(); !conn) {
      log_line("ERROR", "recurring", "no database connection: " + conn.error().message);
    } else if (auto posted = post_due(**conn, local_today()); !posted) {
      log_line("ERROR", "recurring", "posting due payments failed: " + posted.error().message);
    } else if (*posted > 0) {
      log_line("INFO", "recurring", "posted " + std::to_string(*posted) + " expenses");
    }
    lock.lock();
    cv_.wait_for(lock, every_, [this] { return stopping_; });
  }
}

}  // namespace quibra::recurring
