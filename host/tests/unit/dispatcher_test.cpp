#include "core/dispatcher.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace quibra::host {
namespace {

void run_pending() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

TEST(Dispatcher, RunsWorkFromOtherThreadsOnTheMainLoopInOrder) {
  Dispatcher dispatcher;
  const auto main = std::this_thread::get_id();
  std::vector<int> done;
  bool all_on_main = true;
  std::thread worker([poster = dispatcher.poster(), &done, &all_on_main, main] {
    for (int i = 0; i < 50; ++i)
      poster.post([i, &done, &all_on_main, main] {
        all_on_main = all_on_main && std::this_thread::get_id() == main;
        done.push_back(i);
      });
  });
  worker.join();
  EXPECT_TRUE(done.empty()) << "nothing runs before the loop does";
  run_pending();
  ASSERT_EQ(done.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(done[i], i);
  EXPECT_TRUE(all_on_main);
}

TEST(Dispatcher, DropsWorkLeftWhenItIsGone) {
  int runs = 0;
  Dispatcher::Poster kept;
  {
    Dispatcher dispatcher;
    kept = dispatcher.poster();
    dispatcher.post([&] { ++runs; });
  }
  kept.post([&] { ++runs; });
  run_pending();
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace quibra::host
