/*
 * Runs one worker thread that fetches a model's folder, passes it to the loader and publishes the
 * outcome, while other threads poll for it. The worker and its callers share the status, the model
 * and a running flag, all under one mutex. Nothing happens until start() is called. A failed run
 * leaves its error in the status, and a later start() or retry_if_passing() begins a fresh run.
 */
#pragma once
// A model made ready in the background: fetched when missing, then loaded once, while the
// server already answers. Requests read where it stands and get the model when it is there.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "http/http.hpp"
#include "models/hub.hpp"

namespace quibra::models {

enum class Stage { fetching, loading, ready, failed };

struct PreparationStatus {
  Stage stage = Stage::fetching;
  double progress = 0;  // 0 to 1 over fetching and loading
  // Between 1 and 60 while fetching, 2 while loading, 0 once ready; a failure leaves the last
  // value in place.
  int retry_after_seconds = 5;
  std::optional<FetchError> failure;  // set when failed; the load's own errors are corrupt
};

template <typename Model>
class Preparation {
 public:
  using Loader = std::function<Result<std::shared_ptr<const Model>, std::string>(
      const std::filesystem::path&)>;

  Preparation(std::string setting, HubSettings hub, Loader load)
      : setting_(std::move(setting)), hub_(std::move(hub)), load_(std::move(load)) {
    // The fetch polls this object's own flag through the pointer, so the object must stay at one
    // address; copying is deleted below.
    hub_.cancel = &stopping_;
  }
  // The flag can end a fetch early, but the loader is never handed it, so destruction waits for a
  // load in progress to return.
  ~Preparation() {
    stopping_ = true;
    if (worker_.joinable()) worker_.join();
  }
  Preparation(const Preparation&) = delete;
  Preparation& operator=(const Preparation&) = delete;

  const std::string& setting() const { return setting_; }

  void start() {
    std::lock_guard lock(mutex_);
    if (running_) return;
    // A finished thread stays joinable, and assigning over it would terminate the program. Joining
    // under the lock cannot deadlock: the worker clears running_ in its last locked section and
    // never takes the mutex again.
    if (worker_.joinable()) worker_.join();
    running_ = true;
    status_ = PreparationStatus{};
    worker_ = std::thread([this] { prepare(); });
  }

  // A failure that may pass (the network, a cut transfer) is tried again in the background.
  void retry_if_passing() {
    {
      std::lock_guard lock(mutex_);
      if (running_ || status_.stage != Stage::failed || !status_.failure ||
          !is_passing(status_.failure->problem))
        return;
    }
    // Called after the lock is released, since start() takes the same non-recursive mutex. If
    // another caller got in between, its running_ check makes this a no-op.
    start();
  }

  PreparationStatus status() const {
    std::lock_guard lock(mutex_);
    return status_;
  }

  // Null until a load has succeeded. The caller shares ownership, so the model outlives this
  // object if still in use.
  std::shared_ptr<const Model> model() const {
    std::lock_guard lock(mutex_);
    return model_;
  }

 private:
  // Fetching is most of the wait; loading takes the last part of the bar.
  static constexpr double kFetchShare = 0.9;

  void prepare() {
    using Clock = std::chrono::steady_clock;
    auto started = Clock::now();
    // Backdated so that the first report with a known total is logged at once.
    auto last_logged = Clock::now() - std::chrono::hours(1);
    std::uint64_t first_done = 0;
    bool first_seen = false;
    auto folder = model_folder(setting_, hub_, [&](const FetchProgress& p) {
      if (!first_seen) {
        // Bytes already present from an earlier run must not count towards the speed.
        first_done = p.done;
        first_seen = true;
      }
      double share = p.total ? static_cast<double>(p.done) / static_cast<double>(p.total) : 0;
      // The wait left, at the rate seen so far.
      double seconds = std::chrono::duration<double>(Clock::now() - started).count();
      double rate = seconds > 0.5 ? static_cast<double>(p.done - first_done) / seconds : 0;
      // Starting at 400 MB and reaching 600 of 1000 MB after 20 s gives 10 MB/s, so 41 s left and
      // progress 0.54.
      int left = rate > 0 && p.total > p.done
                     ? static_cast<int>(static_cast<double>(p.total - p.done) / rate) + 1
                     : 5;
      {
        std::lock_guard lock(mutex_);
        status_.stage = Stage::fetching;
        status_.progress = share * kFetchShare;
        status_.retry_after_seconds = std::clamp(left, 1, 60);
      }
      if (Clock::now() - last_logged > std::chrono::seconds(5) && p.total) {
        last_logged = Clock::now();
        http::log_line("INFO", "models",
                       setting_ + ": " + std::to_string(p.done / 1000000) + " of " +
                           std::to_string(p.total / 1000000) + " MB (" +
                           std::to_string(static_cast<int>(share * 100)) + " %)");
      }
    });
    if (!folder) return finish_failed(folder.error());
    {
      std::lock_guard lock(mutex_);
      status_.stage = Stage::loading;
      status_.progress = kFetchShare;
      status_.retry_after_seconds = 2;
    }
    auto loading_started = Clock::now();
    auto model = load_(*folder);
    if (!model) return finish_failed(FetchError{FetchProblem::corrupt, model.error()});
    long ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - loading_started)
            .count());
    http::log_line("INFO", "models",
                   setting_ + " ready from " + folder->string() + " (loaded in " +
                       std::to_string(ms) + " ms)");
    // Model and status change under one lock, so whoever reads ready finds the model already set.
    std::lock_guard lock(mutex_);
    model_ = std::move(*model);
    status_ = PreparationStatus{Stage::ready, 1.0, 0, std::nullopt};
    running_ = false;
  }

  void finish_failed(FetchError failure) {
    if (!stopping_) http::log_line("ERROR", "models", setting_ + ": " + failure.message);
    std::lock_guard lock(mutex_);
    status_.stage = Stage::failed;
    status_.failure = std::move(failure);
    running_ = false;
  }

  const std::string setting_;
  HubSettings hub_;
  Loader load_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  PreparationStatus status_;
  std::shared_ptr<const Model> model_;
  bool running_ = false;
  std::thread worker_;
};

}  // namespace quibra::models
