/*
 * Blocks each caller until a worker is free and its user's place in the rotation comes up.
 * wait_turn queues a ticket in the user's lane, hand_out marks tickets granted, and the returned
 * Turn calls finish when destroyed, which frees the worker and runs hand_out again. The counters,
 * lanes and rotation are shared under mutex_. A Turn keeps a plain pointer to the queue, so the
 * queue must outlive it.
 */
#include "core/fair_queue.hpp"

#include <algorithm>
#include <cmath>

namespace quibra {

FairQueue::Turn::Turn(FairQueue* queue, std::string user)
    : queue_(queue), user_(std::move(user)), started_(Clock::now()) {}

FairQueue::Turn::Turn(Turn&& other) noexcept
    : queue_(other.queue_), user_(std::move(other.user_)), started_(other.started_) {
  // Clearing the source's pointer makes its destructor do nothing, so a moved turn is finished
  // only once.
  other.queue_ = nullptr;
}

FairQueue::Turn::~Turn() {
  if (queue_) queue_->finish(user_, Clock::now() - started_);
}

FairQueue::FairQueue(Limits limits) : limits_(limits) {}

// Estimates the wait from the mean turn length: a mean of 2.0 s, 9 turns and 4 workers give 4.5,
// rounded up to 5. The result stays within 1 to 120.
int FairQueue::retry_after(std::size_t turns_ahead) const {
  double seconds = mean_seconds_ * static_cast<double>(turns_ahead) /
                   static_cast<double>(std::max<std::size_t>(1, limits_.workers));
  return std::clamp(static_cast<int>(std::ceil(seconds)), 1, 120);
}

// Takes one ticket per user and sends a user with more waiting to the back. With one worker, if A
// queues tickets 0, 1, 2 and then B queues 3, the grants go 0, 1, 3, 2.
void FairQueue::hand_out() {
  while (running_ < limits_.workers && !rotation_.empty()) {
    std::string user = rotation_.front();
    rotation_.pop_front();
    Lane& lane = lanes_[user];
    std::uint64_t ticket = lane.waiting.front();
    lane.waiting.pop_front();
    granted_[ticket] = true;
    ++lane.running;
    ++running_;
    --waiting_;
    if (!lane.waiting.empty()) rotation_.push_back(user);
  }
  // All waiters share one condition variable, so waking just one could pick a thread whose ticket
  // was not granted.
  changed_.notify_all();
}

Result<FairQueue::Turn, FairQueue::Refusal> FairQueue::wait_turn(const std::string& user,
                                                                 Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  if (auto found = lanes_.find(user); found != lanes_.end()) {
    std::size_t held = found->second.running + found->second.waiting.size();
    if (held >= limits_.per_user) return fail(Refusal{Refusal::Why::user_full, retry_after(held)});
  }
  // Both refusals come before `lanes_[user]` below, so a refused newcomer leaves no empty lane
  // behind.
  if (waiting_ >= limits_.waiting && running_ >= limits_.workers)
    return fail(Refusal{Refusal::Why::queue_full, retry_after(waiting_ + 1)});
  Lane& lane = lanes_[user];

  std::uint64_t ticket = next_ticket_++;
  granted_[ticket] = false;
  // A user enters the rotation only with a first waiting ticket, which keeps each user in it at
  // most once; hand_out relies on a listed lane being non-empty.
  if (lane.waiting.empty()) rotation_.push_back(user);
  lane.waiting.push_back(ticket);
  ++waiting_;
  hand_out();

  bool mine = changed_.wait_until(lock, deadline, [&] { return granted_[ticket]; });
  // The lock is held again here and the ticket was not granted, so it is still in its lane and the
  // find succeeds.
  if (!mine) {
    Lane& still = lanes_[user];
    still.waiting.erase(std::find(still.waiting.begin(), still.waiting.end(), ticket));
    --waiting_;
    if (still.waiting.empty()) rotation_.erase(std::find(rotation_.begin(), rotation_.end(), user));
    granted_.erase(ticket);
    if (still.running == 0 && still.waiting.empty()) lanes_.erase(user);
    return fail(Refusal{Refusal::Why::deadline, retry_after(waiting_ + 1)});
  }
  granted_.erase(ticket);
  return Turn(this, user);
}

void FairQueue::finish(const std::string& user, Clock::duration took) {
  std::lock_guard lock(mutex_);
  double seconds = std::chrono::duration<double>(took).count();
  // Recent turns weigh more: a mean of 2.0 s followed by a 7 s turn becomes 1.6 + 1.4 = 3.0.
  mean_seconds_ = 0.8 * mean_seconds_ + 0.2 * seconds;
  --running_;
  Lane& lane = lanes_[user];
  --lane.running;
  if (lane.running == 0 && lane.waiting.empty()) lanes_.erase(user);
  hand_out();
}

FairQueue::Load FairQueue::load() const {
  std::lock_guard lock(mutex_);
  return {running_, waiting_};
}

}  // namespace quibra
