#include "core/dispatcher.hpp"

#include <glib.h>

#include <atomic>

namespace quibra::host {

struct Dispatcher::Poster::State {
  GMainContext* context = nullptr;
  std::atomic<bool> open{true};
};

namespace {

struct Job {
  std::shared_ptr<Dispatcher::Poster::State> state;
  std::function<void()> work;
};

}  // namespace

Dispatcher::Dispatcher() : state_(std::make_shared<Poster::State>()) {
  state_->context = g_main_context_default();
}

Dispatcher::~Dispatcher() {
  state_->open = false;
}

void Dispatcher::post(std::function<void()> work) const {
  poster().post(std::move(work));
}

Dispatcher::Poster Dispatcher::poster() const {
  Poster poster;
  poster.state_ = state_;
  return poster;
}

void Dispatcher::Poster::post(std::function<void()> work) const {
  if (!state_ || !state_->open) return;
  auto* job = new Job{state_, std::move(work)};
  // Default priority: before redraws and idle work, in the order posted.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<Job*>(data);
        // Closed on the main thread, so it cannot close between this check and the work.
        if (job->state->open) job->work();
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer data) { delete static_cast<Job*>(data); });
  g_source_attach(source, state_->context);
  g_source_unref(source);
}

}  // namespace quibra::host
