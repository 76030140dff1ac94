/*
 * Checks for updates and installs them on worker threads, so the main loop is never held up by
 * either. A check stores the offer it finds under a number and sends that number to the page,
 * which names it again to install. Workers do not answer the page themselves: replies and progress
 * are posted to the main loop. All handlers share one State, whose stop step cancels the updater
 * and joins the workers before anything they use is destroyed.
 */
#include "facilities/updater/facility.hpp"

#include <spdlog/spdlog.h>

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <thread>

namespace quibra::host::facilities::updater {

namespace {

using bridge::Json;
using host::updater::Offer;

// Offers handed to the page, by handle. Only the latest few are kept: the page asks again
// every hour and only ever installs a recent one.
class Offers {
 public:
  // Numbers only grow and the map is sorted by them, so its first entry is the oldest: storing
  // offer 17 drops offer 1.
  std::uint64_t keep(Offer offer) {
    std::lock_guard lock(mutex_);
    const std::uint64_t rid = next_++;
    offers_.emplace(rid, std::move(offer));
    while (offers_.size() > kKept) offers_.erase(offers_.begin());
    return rid;
  }
  // Returns a copy, so an install keeps its offer even if later checks push it out of the map.
  std::optional<Offer> find(std::uint64_t rid) const {
    std::lock_guard lock(mutex_);
    auto it = offers_.find(rid);
    return it == offers_.end() ? std::nullopt : std::optional<Offer>(it->second);
  }
  // The exchange returns the old flag, so only the first caller gets true until end_install()
  // runs. Each true must be paired with one end_install(), or no later install can begin.
  bool begin_install() {
    std::lock_guard lock(mutex_);
    return !std::exchange(installing_, true);
  }
  void end_install() {
    std::lock_guard lock(mutex_);
    installing_ = false;
  }

 private:
  static constexpr std::size_t kKept = 16;
  mutable std::mutex mutex_;
  std::map<std::uint64_t, Offer> offers_;
  std::uint64_t next_ = 1;
  bool installing_ = false;
};

// The facility's threads (checks, the install, the clean-up), all joined when it stops: one
// left running at exit would use what is being destroyed.
class Workers {
 public:
  ~Workers() { stop(); }
  // False once stopping: the work is not started.
  bool start(std::function<void()> work) {
    // The lock is held until the new thread is in the list, so stop() cannot run in between and
    // miss it.
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    // Finished threads are collected here, at the next start. Their work is already over, so the
    // join is short; it is still needed, because destroying a joinable std::thread ends the
    // program.
    std::erase_if(threads_, [](Thread& thread) {
      if (!thread.done->load()) return false;
      thread.thread.join();
      return true;
    });
    // Shared by the thread and its list entry, so the flag lives as long as either needs it.
    auto done = std::make_shared<std::atomic<bool>>(false);
    threads_.push_back({std::thread([work = std::move(work), done] {
                          work();
                          done->store(true);
                        }),
                        done});
    return true;
  }
  // The list is taken out under the lock but joined outside it, so a worker that calls start()
  // meanwhile gets false and does not deadlock. A second call finds an empty list. It must not run
  // on one of these threads, which would then join itself.
  void stop() {
    std::list<Thread> threads;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      threads.swap(threads_);
    }
    for (auto& thread : threads) thread.thread.join();
  }

 private:
  struct Thread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mutex_;
  std::list<Thread> threads_;
  bool stopping_ = false;
};

struct State {
  State(host::updater::Updater updater, Dispatcher::Poster main_loop,
        std::shared_ptr<spdlog::logger> logger)
      : updater(std::move(updater)), main_loop(std::move(main_loop)), logger(std::move(logger)) {}
  ~State() { stop(); }
  void stop() {
    // Cancelling comes first because the join waits for each worker to return.
    updater.cancel();
    workers.stop();
  }
  host::updater::Updater updater;
  Offers offers;
  Dispatcher::Poster main_loop;
  std::shared_ptr<spdlog::logger> logger;
  Workers workers;  // last: its threads use the rest
};

// The result is moved into the posted work, since the worker that made it may be gone when the
// main loop runs it. Once the dispatcher is gone the answer is dropped.
void answer_later(const State& state, const bridge::Reply& reply, Result<Json> result) {
  state.main_loop.post([reply, result = std::move(result)] { reply.answer(result); });
}

// The install flag is taken only after the offer and the channel are found good, so the earlier
// refusals have nothing to release.
void install_offer(const std::shared_ptr<State>& state, ports::Pages& pages,
                   const bridge::Call& call, const bridge::Reply& reply) {
  auto rid = call.args.contains("rid") ? bridge::id_of(call.args["rid"]) : std::nullopt;
  auto offer = rid ? state->offers.find(*rid) : std::nullopt;
  if (!offer) return reply.fail("invalid arguments: no update offer with that rid");
  auto channel = bridge::Channel::from_arg(
      call.args.value("onEvent", Json()),
      [&pages](std::uint64_t callback, Json message) { pages.deliver(callback, message); });
  if (!channel) return reply.fail(channel.error().message);
  if (!state->offers.begin_install()) return reply.fail("an update is already being installed");
  // Each posted message holds a share of the channel, so it stays alive until the last one is
  // delivered, even after the worker has ended.
  auto events = std::make_shared<bridge::Channel>(std::move(*channel));
  state->logger->info("installing version {}", offer->manifest.version.text());
  // The worker gets a plain pointer: if it held the last share of State, releasing it would run
  // the destructor on the worker and make it join itself. The pointer stays valid because stop()
  // joins first.
  const bool started =
      state->workers.start([state = state.get(), events, reply, offer = std::move(*offer)] {
        // Messages and the final answer go through the same queue, which keeps their order, so the
        // page sees its progress events before the reply.
        const auto send = [&](Json message) {
          state->main_loop.post([events, message = std::move(message)] { events->send(message); });
        };
        auto status = state->updater.download_and_install(
            offer, {[&](std::optional<std::uint64_t> length) {
                      // An unknown length is sent as null, so the page can tell it from zero.
                      send({{"event", "Started"},
                            {"data", {{"contentLength", length ? Json(*length) : Json(nullptr)}}}});
                    },
                    [&](std::uint64_t piece) {
                      send({{"event", "Progress"}, {"data", {{"chunkLength", piece}}}});
                    },
                    [&] {
                      send({{"event", "Finished"}});
                    }});
        // Released before the answer is posted, so a page that tries again on hearing of a failure
        // is not told that an install is still running.
        state->offers.end_install();
        if (status) {
          state->logger->info("version {} installed; it runs from the next start",
                              offer.manifest.version.text());
          return answer_later(*state, reply, Json(nullptr));
        }
        state->logger->error("installation failed: {}", status.error().message);
        answer_later(*state, reply, status.error());
      });
  if (!started) {
    // The work never ran, so its own release of the flag did not happen and must be done here.
    state->offers.end_install();
    reply.fail("the application is quitting");
  }
}

}  // namespace

void install(ports::Setup& setup, host::updater::Settings settings, ports::Pages& pages,
             Dispatcher::Poster main_loop, host::log::Log& log) {
  auto logger = log.module("updater");
  auto steps = host::updater::SwapSteps::standard(
      [logger](const std::string& note) { logger->warn("{}", note); });
  auto state = std::make_shared<State>(
      host::updater::Updater(std::move(settings), std::move(steps)), main_loop, logger);
  // Clearing leftovers runs on a worker, so start-up does not wait for it. The last function is
  // the stop step, which ends all the workers.
  setup.facility({"updater",
                  [state] {
                    state->workers.start(
                        [state = state.get()] { state->updater.remove_leftovers(); });
                    return ok();
                  },
                  [state] { state->stop(); }});
  // The page gets an error, null when there is no offer, or the offer with its number.
  setup.command("plugin:updater|check", [state](const bridge::Call&, const bridge::Reply& reply) {
    const bool started = state->workers.start([state = state.get(), reply] {
      auto checked = state->updater.check();
      if (!checked) {
        state->logger->warn("update check failed: {}", checked.error().message);
        return answer_later(*state, reply, checked.error());
      }
      if (!*checked) return answer_later(*state, reply, Json(nullptr));
      state->logger->info("version {} is available", (*checked)->manifest.version.text());
      const Offer& offer = **checked;
      // keep() stores a copy, so offer can still be read for the JSON in the same call.
      answer_later(*state, reply, host::updater::offer_json(offer, state->offers.keep(offer)));
    });
    if (!started) reply.fail("the application is quitting");
  });
  setup.command("plugin:updater|download_and_install",
                [state, &pages](const bridge::Call& call, const bridge::Reply& reply) {
                  install_offer(state, pages, call, reply);
                });
  // Downloading without installing, and installing a separate download, are not needed by the
  // views: one command does both, so a package is never kept around unverified.
  for (const char* command : {"download", "install"})
    setup.command(std::string("plugin:updater|") + command,
                  [](const bridge::Call&, const bridge::Reply& reply) {
                    reply.fail("use plugin:updater|download_and_install");
                  });
}

}  // namespace quibra::host::facilities::updater
