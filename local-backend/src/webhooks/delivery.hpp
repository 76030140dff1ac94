#pragma once
// Webhook delivery: drains webhooks.outbox (filled by a trigger on expenses in
// the same transaction as each change) and POSTs every report, signed the
// Standard Webhooks way, to the address the user had at the time of the change.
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
  std::chrono::milliseconds retry_base{5'000};  // doubles after every failed attempt
  int max_attempts = 8;
  std::chrono::milliseconds idle_poll{500};
  std::string ca_file;  // development: a certificate to trust besides the system's
};

// QUIBRA_WEBHOOK_WORKERS, _TIMEOUT_MS, _RETRY_BASE_MS, _MAX_ATTEMPTS, _POLL_MS, _CA_FILE.
Options options_from_environment();

// "v1," + base64 HMAC-SHA256 of "id.timestamp.body" under the key a "whsec_"
// secret encodes; nullopt when the secret is not of that form.
std::optional<std::string> sign(std::string_view secret, std::string_view id,
                                std::int64_t timestamp, std::string_view body);

// Reports go only to https addresses.
bool is_deliverable_address(std::string_view url);

// The wait before attempt `attempts + 1`, after `attempts` failures.
std::chrono::milliseconds retry_delay(const Options& options, int attempts);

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
