#pragma once
// Limits on what one caller may take of what every caller shares: how often (a token bucket
// per key) and how much at once (slots per key within a shared budget). In memory, per server.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quibra {

// A burst of `burst`, then one more every `refill`.
struct RateLimit {
  int burst = 10;
  std::chrono::seconds refill{360};
};

// "<burst>/<seconds per token>", e.g. "10/360"; nullopt when the text is not of that form.
std::optional<RateLimit> parse_rate_limit(std::string_view text);

// One token bucket per key; the oldest idle buckets are forgotten when there are too many.
class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  explicit RateLimiter(RateLimit limit, std::size_t max_keys = 100'000)
      : limit_(limit), max_keys_(max_keys) {}
  // 0 when `key` may go now (and counts it), else the seconds until it may.
  long long take(const std::string& key, Clock::time_point now = Clock::now());
  const RateLimit& limit() const { return limit_; }

 private:
  struct Bucket {
    double tokens;
    Clock::time_point at;
  };
  double refilled(const Bucket& b, Clock::time_point now) const;
  RateLimit limit_;
  std::size_t max_keys_;
  std::mutex mu_;
  std::unordered_map<std::string, Bucket> buckets_;
};

// Long work on a shared resource (a worker thread waiting for a remote service): at most
// `per_key` at once for one key and `total` for all keys together, so that one caller cannot
// take the whole budget and the budget cannot take every worker.
class ConcurrencyLimiter {
 public:
  ConcurrencyLimiter(std::size_t per_key, std::size_t total) : per_key_(per_key), total_(total) {}
  ConcurrencyLimiter(const ConcurrencyLimiter&) = delete;
  ConcurrencyLimiter& operator=(const ConcurrencyLimiter&) = delete;

  enum class Refusal { key_busy, all_busy };

  // Held while the work runs; gives its place back when it leaves scope.
  class Slot {
   public:
    Slot(Slot&& other) noexcept : owner_(other.owner_), key_(std::move(other.key_)) {
      other.owner_ = nullptr;
    }
    Slot& operator=(Slot&&) = delete;
    ~Slot() {
      if (owner_) owner_->release(key_);
    }

   private:
    friend class ConcurrencyLimiter;
    Slot(ConcurrencyLimiter* owner, std::string key) : owner_(owner), key_(std::move(key)) {}
    ConcurrencyLimiter* owner_;
    std::string key_;
  };

  // A slot for `key` now, or why there is none; never waits.
  struct Entry {
    std::optional<Slot> slot;
    Refusal refusal = Refusal::all_busy;
  };
  Entry try_enter(const std::string& key);

  std::size_t per_key() const { return per_key_; }
  std::size_t total() const { return total_; }

 private:
  void release(const std::string& key);
  std::size_t per_key_, total_, in_use_ = 0;
  std::mutex mu_;
  std::unordered_map<std::string, std::size_t> by_key_;
};

}  // namespace quibra
