#pragma once

#include <functional>
#include <memory>

namespace quibra::host {

// Runs work on the main loop, posted from any thread: worker threads (the instance listener,
// downloads, the updater) hand their results over here instead of touching the window.
// The platform layer implements it over its event loop.
// Work still queued when the dispatcher is destroyed is dropped, never run.
class Dispatcher {
 public:
  Dispatcher();
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // Thread-safe. The work runs later on the main loop, in the order posted.
  void post(std::function<void()> work) const;

  // A handle for workers that may outlive the dispatcher; posting through it after the
  // dispatcher is gone does nothing.
  class Poster {
   public:
    void post(std::function<void()> work) const;

    struct State;

   private:
    friend class Dispatcher;
    std::shared_ptr<State> state_;
  };
  Poster poster() const;

 private:
  std::shared_ptr<Poster::State> state_;
};

}  // namespace quibra::host
