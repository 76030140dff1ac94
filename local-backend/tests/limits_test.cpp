// What one key may take of a shared budget, and the rate texts the settings accept.
#include "core/limits.hpp"

#include <gtest/gtest.h>

#include <list>
#include <optional>
#include <vector>

namespace {

using quibra::ConcurrencyLimiter;

TEST(ConcurrencyLimiter, OneKeyTakesItsShareAndTheBudgetIsSharedByAll) {
  ConcurrencyLimiter limiter(2, 3);
  std::list<ConcurrencyLimiter::Slot> held;
  auto take = [&](const std::string& key) {
    auto entry = limiter.try_enter(key);
    if (entry.slot) held.push_back(std::move(*entry.slot));
    return entry.slot ? std::optional<ConcurrencyLimiter::Refusal>() : entry.refusal;
  };
  EXPECT_EQ(take("a"), std::nullopt);
  EXPECT_EQ(take("a"), std::nullopt);
  EXPECT_EQ(take("a"), ConcurrencyLimiter::Refusal::key_busy);
  EXPECT_EQ(take("b"), std::nullopt);
  EXPECT_EQ(take("c"), ConcurrencyLimiter::Refusal::all_busy);
  // A slot given back is a place for anyone, and a refusal holds none.
  held.erase(held.begin());
  EXPECT_EQ(take("c"), std::nullopt);
  EXPECT_EQ(take("b"), ConcurrencyLimiter::Refusal::all_busy);
  held.clear();
  for (const char* key : {"a", "a", "b"}) EXPECT_EQ(take(key), std::nullopt) << key;
}

TEST(RateLimitText, BurstSlashSecondsOrNothing) {
  struct Case {
    const char* text;
    std::optional<std::pair<int, long>> limit;
  };
  const std::vector<Case> cases = {
      {"10/360", std::pair{10, 360L}}, {"1/1", std::pair{1, 1L}},
      {"0/60", std::nullopt},          {"5/0", std::nullopt},
      {"-1/60", std::nullopt},         {"5/", std::nullopt},
      {"/60", std::nullopt},           {"5", std::nullopt},
      {"5/60s", std::nullopt},         {" 5/60", std::nullopt},
      {"99999999999/1", std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = quibra::parse_rate_limit(c.text);
    ASSERT_EQ(parsed.has_value(), c.limit.has_value()) << c.text;
    if (parsed) {
      EXPECT_EQ(parsed->burst, c.limit->first) << c.text;
      EXPECT_EQ(parsed->refill.count(), c.limit->second) << c.text;
    }
  }
}

}  // namespace
