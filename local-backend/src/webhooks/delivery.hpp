#pragma once
// Webhook delivery: drains webhooks.outbox (filled by a trigger on expenses in
// the same transaction as each change) and POSTs every report, signed the
// Standard Webhooks way, to the address the user has when it is sent.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "db/db.hpp"

namespace quibra::webhooks {

struct Options {
  int workers = 4;
  std::chrono::milliseconds timeout{10'000};
  // The waits after the first, second, ... failure; a report is given up after one more
  // failure than there are waits. Together about a day, so a receiver that is down for a
  // night still gets its reports.
  std::vector<std::chrono::milliseconds> retry_delays{
      std::chrono::seconds(5), std::chrono::minutes(5), std::chrono::minutes(30),
      std::chrono::hours(2),   std::chrono::hours(5),   std::chrono::hours(10),
      std::chrono::hours(10)};
  std::chrono::milliseconds idle_poll{500};
  std::string ca_file;          // development: a certificate to trust besides the system's
  bool allow_loopback = false;  // development: receivers on this machine's loopback
};

// QUIBRA_WEBHOOK_WORKERS, _TIMEOUT_MS, _RETRY_DELAYS_MS (comma-separated), _POLL_MS, _CA_FILE,
// and QUIBRA_WEBHOOK_ALLOW_LOOPBACK=1.
Options options_from_environment();

// "v1," + base64 HMAC-SHA256 of "id.timestamp.body" under the key a "whsec_"
// secret encodes; nullopt when the secret is not of that form.
std::optional<std::string> sign(std::string_view secret, std::string_view id,
                                std::int64_t timestamp, std::string_view body);

// The wait before attempt `attempts + 1`, after `attempts` failures; nullopt when the report
// is to be given up.
std::optional<std::chrono::milliseconds> retry_delay(const Options& options, int attempts);

class Worker {
 public:
  Worker(db::Pool& pool, Options options);
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker();

  void start();
  void stop();

 private:
  void run();
  bool deliver_one();  // false when nothing was due

  db::Pool& pool_;
  Options options_;
  std::vector<std::thread> threads_;
  std::mutex mu_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::atomic<bool> transfers_stopping_{false};
};

}  // namespace quibra::webhooks
