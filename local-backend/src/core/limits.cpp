/*
 * Parses rate limits and enforces two kinds of bound per key. RateLimiter keeps a token bucket for
 * each key and refills it by arithmetic when the key is used, so no timer is needed.
 * ConcurrencyLimiter counts slots in use per key and in total, with release undoing one successful
 * try_enter. Each limiter guards its own state with a mutex.
 */
#include "core/limits.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace quibra {

// Accepts two whole numbers around a slash, so "5/12" gives a burst of 5 and 12 seconds. Trailing
// characters, overflow and values below 1 yield nullopt.
std::optional<RateLimit> parse_rate_limit(std::string_view text) {
  auto slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  auto number = [](std::string_view part) -> std::optional<long> {
    long n = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    if (ec != std::errc() || end != part.data() + part.size() || n < 1) return std::nullopt;
    return n;
  };
  auto burst = number(text.substr(0, slash));
  auto seconds = number(text.substr(slash + 1));
  // The cap on the burst also keeps the cast to int in range.
  if (!burst || !seconds || *burst > 1'000'000) return std::nullopt;
  return RateLimit{static_cast<int>(*burst), std::chrono::seconds(*seconds)};
}

// One token returns per refill period, up to the burst: with a refill of 12 and a burst of 5, 2
// tokens after 30 s become 4.5.
double RateLimiter::refilled(const Bucket& b, Clock::time_point now) const {
  double gained = std::chrono::duration<double>(now - b.at).count() /
                  static_cast<double>(limit_.refill.count());
  return std::min<double>(limit_.burst, b.tokens + gained);
}

long long RateLimiter::take(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mu_);
  if (buckets_.size() >= max_keys_ && !buckets_.contains(key)) {
    // Full buckets say nothing an absent one would not.
    std::erase_if(buckets_,
                  [&](const auto& entry) { return refilled(entry.second, now) >= limit_.burst; });
    // Still full: many keys are taking right now; forget the longest idle half.
    if (buckets_.size() >= max_keys_) {
      std::vector<Clock::time_point> ages;
      for (const auto& [_, b] : buckets_) ages.push_back(b.at);
      std::nth_element(ages.begin(), ages.begin() + ages.size() / 2, ages.end());
      // The cut is the median last use, and `<=` removes the cut entry too, so room is made even
      // when times tie: times 1, 2, 3, 4 leave only 4.
      auto cut = ages[ages.size() / 2];
      std::erase_if(buckets_, [&](const auto& entry) { return entry.second.at <= cut; });
    }
  }
  auto [it, fresh] = buckets_.try_emplace(key, Bucket{double(limit_.burst), now});
  Bucket& b = it->second;
  b.tokens = refilled(b, now);
  b.at = now;
  if (b.tokens >= 1.0) {
    b.tokens -= 1.0;
    return 0;
  }
  return std::max<long long>(
      1, static_cast<long long>(std::ceil((1.0 - b.tokens) * limit_.refill.count())));
}

ConcurrencyLimiter::Entry ConcurrencyLimiter::try_enter(const std::string& key) {
  std::lock_guard lock(mu_);
  auto& mine = by_key_[key];
  if (mine >= per_key_) return Entry{std::nullopt, Refusal::key_busy};
  if (in_use_ >= total_) {
    // The lookup above inserted a zero count for a new key; removing it keeps refused keys from
    // piling up.
    if (mine == 0) by_key_.erase(key);
    return Entry{std::nullopt, Refusal::all_busy};
  }
  ++mine;
  ++in_use_;
  return Entry{Slot(this, key), Refusal::all_busy};
}

void ConcurrencyLimiter::release(const std::string& key) {
  std::lock_guard lock(mu_);
  --in_use_;
  if (auto it = by_key_.find(key); it != by_key_.end() && --it->second == 0) by_key_.erase(it);
}

}  // namespace quibra
