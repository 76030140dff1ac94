/*
 * Checks that a queue with few workers shares its turns among users, refuses what passes its
 * bounds, and forgets a wait that ran out of time. Each test takes the only worker's turn, lets
 * others queue behind it, then gives the turn back by destroying it. `Crowd` supplies the waiting
 * threads and notes the order in which they are served.
 */
#include "core/fair_queue.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace quibra;
using namespace std::chrono_literals;

namespace {

FairQueue::Clock::time_point in(std::chrono::milliseconds ms) {
  return FairQueue::Clock::now() + ms;
}

// Gives up after about a second (500 × 2 ms). The `ASSERT_EQ` ends this helper only, not the test
// that called it.
void wait_until_waiting(const FairQueue& queue, std::size_t n) {
  for (int i = 0; i < 500 && queue.load().waiting != n; ++i) std::this_thread::sleep_for(2ms);
  ASSERT_EQ(queue.load().waiting, n);
}

// Threads that each wait for a turn, note whose it was, and give it back.
struct Crowd {
  explicit Crowd(FairQueue& q) : queue(q) {}
  FairQueue& queue;
  std::mutex mutex;
  std::vector<std::string> served;
  std::vector<std::thread> threads;

  void join(const std::string& user) {
    std::size_t before = queue.load().waiting;
    threads.emplace_back([this, user] {
      // Declared before the lock, so given back after it: a name is noted before the next thread
      // gets its turn, and `served` keeps the true order.
      auto turn = queue.wait_turn(user, in(5s));
      ASSERT_TRUE(turn);
      std::lock_guard lock(mutex);
      served.push_back(user);
    });
    // Waiting here fixes the arrival order; threads started together could queue in any order.
    wait_until_waiting(queue, before + 1);
  }
  ~Crowd() {
    for (auto& t : threads) t.join();
  }
};

}  // namespace

TEST(FairQueue, UsersAreServedInTurnNotInArrivalOrder) {
  FairQueue queue({.workers = 1, .per_user = 8, .waiting = 24});
  std::vector<std::string> served;
  {
    auto held = queue.wait_turn("ann", in(1s));
    ASSERT_TRUE(held);
    Crowd crowd{queue};
    crowd.join("ann");
    crowd.join("ann");
    crowd.join("ann");
    crowd.join("bob");
    crowd.join("cat");
    { auto release = std::move(*held); }
    for (auto& t : crowd.threads) t.join();
    // Cleared so that the destructor does not join the same threads twice.
    crowd.threads.clear();
    served = crowd.served;
  }
  EXPECT_EQ(served, (std::vector<std::string>{"ann", "bob", "cat", "ann", "ann"}));
}

TEST(FairQueue, RefusesPastItsBoundsWithATimeToComeBack) {
  // The turn being held counts towards `per_user`: one held and one waiting fill ann's two. Bob
  // then makes two waiting, which fills the queue for cat.
  FairQueue queue({.workers = 1, .per_user = 2, .waiting = 2});
  auto held = queue.wait_turn("ann", in(1s));
  ASSERT_TRUE(held);
  Crowd crowd{queue};
  crowd.join("ann");

  auto third = queue.wait_turn("ann", in(1s));
  ASSERT_FALSE(third);
  EXPECT_EQ(third.error().why, FairQueue::Refusal::Why::user_full);
  EXPECT_GE(third.error().retry_after_seconds, 1);

  crowd.join("bob");
  auto over = queue.wait_turn("cat", in(1s));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().why, FairQueue::Refusal::Why::queue_full);
  { auto release = std::move(*held); }
}

TEST(FairQueue, AWaitPastItsDeadlineLeavesTheQueueAsItWas) {
  FairQueue queue({.workers = 1, .per_user = 4, .waiting = 4});
  auto held = queue.wait_turn("ann", in(1s));
  ASSERT_TRUE(held);
  auto late = queue.wait_turn("bob", in(30ms));
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().why, FairQueue::Refusal::Why::deadline);
  EXPECT_EQ(queue.load().waiting, 0u);
  {
    Crowd crowd{queue};
    crowd.join("bob");
    { auto release = std::move(*held); }
  }
  EXPECT_EQ(queue.load().running, 0u);
  // Bob's lane is whole again: he may queue as many as before.
  auto first = queue.wait_turn("bob", in(1s));
  ASSERT_TRUE(first);
}
