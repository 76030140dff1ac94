#pragma once
// Turns at a few workers for many users' requests: users are served in rotation, so one
// user's burst does not hold back the others, and a user past a bound is told to come back.
// The caller's own thread does the work once its turn comes; no thread is kept here.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "core/result.hpp"

namespace quibra {

class FairQueue {
 public:
  using Clock = std::chrono::steady_clock;

  struct Limits {
    std::size_t workers = 1;   // turns running at once
    std::size_t per_user = 8;  // one user's turns, running and waiting
    std::size_t waiting = 24;  // all users' waiting turns
  };

  struct Refusal {
    enum class Why { user_full, queue_full, deadline } why;
    int retry_after_seconds;
  };

  // Held while the work runs; its end hands the turn on.
  class Turn {
   public:
    Turn(Turn&& other) noexcept;
    Turn& operator=(Turn&&) = delete;
    ~Turn();

   private:
    friend class FairQueue;
    Turn(FairQueue* queue, std::string user);
    FairQueue* queue_;
    std::string user_;
    Clock::time_point started_;
  };

  explicit FairQueue(Limits limits);
  FairQueue(const FairQueue&) = delete;
  FairQueue& operator=(const FairQueue&) = delete;

  // Waits for the user's turn until `deadline`.
  Result<Turn, Refusal> wait_turn(const std::string& user, Clock::time_point deadline);

  struct Load {
    std::size_t running = 0;
    std::size_t waiting = 0;
  };
  Load load() const;

 private:
  void finish(const std::string& user, Clock::duration took);
  void hand_out();  // under mutex_
  int retry_after(std::size_t turns_ahead) const;

  struct Lane {
    std::deque<std::uint64_t> waiting;
    std::size_t running = 0;
  };

  const Limits limits_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Lane> lanes_;
  std::deque<std::string> rotation_;  // users with waiting turns, next first
  std::map<std::uint64_t, bool> granted_;
  std::uint64_t next_ticket_ = 0;
  std::size_t running_ = 0;
  std::size_t waiting_ = 0;
  double mean_seconds_ = 2.0;  // of a turn, for Retry-After; follows what runs
};

}  // namespace quibra
