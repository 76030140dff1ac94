#include "recurring/job.hpp"

#include <ctime>
#include <nlohmann/json.hpp>

#include "core/log.hpp"

namespace quibra::recurring {

std::string local_today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Ten characters of YYYY-MM-DD plus the terminating null.
  char text[11];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

Result<long, db::DbError> post_due(db::Connection& conn, const std::string& today,
                                   int max_periods) {
  auto users = TRY(conn.exec("SELECT jobs.users_with_due_recurring($1::date)", {today}));
  long posted = 0;
  // One transaction per user (each statement commits on its own), and inside it one
  // subtransaction per payment: a failure of one payment or one user leaves what the others
  // got in place, and the others are still posted in this run.
  for (const auto& row : users.rows) {
    if (!row[0]) continue;
    const std::string& user = *row[0];
    auto rows = conn.exec("SELECT jobs.post_due_recurring($1::date, $2, $3::int)::text",
                          {today, user, std::to_string(max_periods)});
    if (!rows) {
      log_line("ERROR", "recurring",
               "user " + user + " skipped (" + rows.error().sqlstate + "), tried again next run");
      continue;
    }
    auto report = nlohmann::json::parse(rows->at(0, 0).value_or("{}"), nullptr, false);
    if (!report.is_object()) continue;
    posted += report.value("posted", 0L);
    // The state and the ids only: messages may quote the row's values.
    for (const auto& failed : report.value("failed", nlohmann::json::array()))
      log_line("WARN", "recurring",
               "payment " + failed.value("payment", "") + " of user " + user +
                   " could not be posted (" + failed.value("state", "") + "), failure " +
                   std::to_string(failed.value("failures", 0)) + "; next try after " +
                   failed.value("retry_at", ""));
  }
  return posted;
}

// thread_ is the last member declared, so the mutex, condition variable and flag that run() uses
// exist before it starts.
Schedule::Schedule(db::Pool& pool, std::chrono::seconds every)
    : pool_(pool), every_(every), thread_([this] { run(); }) {}

Schedule::~Schedule() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  // Waits for a pass in progress to finish, since run() uses the members until it returns.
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
