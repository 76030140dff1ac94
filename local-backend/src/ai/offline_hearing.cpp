/*
 * Runs speech recognition inside the server and turns whatever stops it into an HTTP-style answer.
 * Options are read from the environment, and the constructor starts preparing the model unless
 * speech is off. Each recording then passes through hear: a readiness check, a turn in the queue,
 * and recognition, with one deadline over the last two. A null preparation_ is the mark of speech
 * being off, and not_ready and status both test it before touching the model.
 */
#include "ai/offline_hearing.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "ai/offline.hpp"
#include "http/http.hpp"
#include "transcription/language.hpp"

namespace quibra::ai {
namespace {

using Clock = std::chrono::steady_clock;

// A whole number within [low, high], or the fallback when the variable is unset.
Result<std::int64_t, std::string> bounded(const char* name, std::int64_t fallback, std::int64_t low,
                                          std::int64_t high) {
  const char* text = std::getenv(name);
  // A variable set to nothing counts as unset. The fallback is returned without a range check, so
  // callers must pass one that is within bounds.
  if (!text || !*text) return fallback;
  char* end = nullptr;
  long long n = std::strtoll(text, &end, 10);
  // Trailing characters are refused, so "8x" fails rather than reading as 8. A number too large
  // for strtoll comes back as the largest long long, which the upper bound then rejects.
  if (*end != '\0' || n < low || n > high)
    return fail(std::string(name) + " must be a whole number from " + std::to_string(low) + " to " +
                std::to_string(high) + ", not \"" + text + "\"");
  return static_cast<std::int64_t>(n);
}

const char* reason_of(models::FetchProblem problem) {
  using models::FetchProblem;
  switch (problem) {
    case FetchProblem::no_network:
      return "no_network";
    case FetchProblem::unknown_model:
    case FetchProblem::bad_name:
      return "unknown_model";
    case FetchProblem::offline_not_cached:
      return "offline_not_cached";
    case FetchProblem::disk_full:
      return "disk_full";
    case FetchProblem::corrupt:
    case FetchProblem::truncated:
      return "corrupt";
    case FetchProblem::not_whisper:
      return "not_whisper";
    // Leaves the switch for the return below it, which also answers for a value that matches no
    // case.
    case FetchProblem::server_error:
      break;
  }
  return "server_error";
}

}  // namespace

Result<OfflineOptions, std::string> offline_options_from_environment(std::size_t http_workers) {
  OfflineOptions o;
  if (const char* model = std::getenv("QUIBRA_SPEECH_MODEL"); model && *model) o.model = model;
  o.hub = models::hub_settings_from_environment();
  // Sized for a laptop of two cores: one recognition on both, the HTTP workers beside it.
  const auto cores = static_cast<std::int64_t>(std::max(1u, std::thread::hardware_concurrency()));
  auto threads = bounded("QUIBRA_SPEECH_THREADS", 2, 1, 64);
  if (!threads) return fail(threads.error());
  // The default leaves a core free and divides the rest by the threads of one recognition: 2 cores
  // and 2 threads give 1 / 2 = 0, raised to 1; 8 cores give 7 / 2 = 3; 16 give 7, cut to 4.
  // Threads must be read first, and their lower bound of 1 keeps the division from being by zero.
  auto workers = bounded("QUIBRA_SPEECH_WORKERS",
                         std::clamp<std::int64_t>((cores - 1) / *threads, 1, 4), 1, 64);
  if (!workers) return fail(workers.error());
  auto per_user = bounded("QUIBRA_SPEECH_QUEUE_PER_USER", 8, 1, 1000);
  if (!per_user) return fail(per_user.error());
  auto deadline = bounded("QUIBRA_SPEECH_DEADLINE_S", 60, 1, 3600);
  if (!deadline) return fail(deadline.error());
  o.threads = static_cast<int>(*threads);
  o.workers = static_cast<std::size_t>(*workers);
  o.per_user = static_cast<std::size_t>(*per_user);
  // With 16 HTTP workers 8 recordings may wait; a single worker would give 0, so the floor keeps
  // one place.
  o.waiting = std::max<std::size_t>(1, http_workers / 2);
  o.deadline = std::chrono::seconds(*deadline);
  return o;
}

// queue_ is built from options_, not from the moved-from parameter, which relies on options_ being
// declared first in the class.
OfflineHearing::OfflineHearing(OfflineOptions options)
    : options_(std::move(options)),
      queue_({options_.workers, options_.per_user, options_.waiting}) {
  if (options_.model == "none") {
    http::log_line("INFO", "ai", "offline speech: off (QUIBRA_SPEECH_MODEL=none)");
    return;
  }
  const int threads = options_.threads;
  preparation_ = std::make_unique<models::Preparation<hearing::Whisper>>(
      options_.model, options_.hub, [threads](const std::filesystem::path& folder) {
        // The loader captures the thread count by value and not the object, so it needs nothing
        // from this instance when it runs.
        return hearing::Whisper::load(folder, hearing::WhisperOptions{threads});
      });
  http::log_line("INFO", "ai",
                 "offline speech: " + options_.model + ", " + std::to_string(options_.workers) +
                     " recognition(s) at once on " + std::to_string(threads) +
                     " thread(s) each, cache " + options_.hub.cache.string());
  preparation_->start();
}

std::optional<Unheard> OfflineHearing::not_ready() {
  if (!preparation_)
    return Unheard{503, "speech_not_configured",
                   "This server hears speech with neither a speech model nor a transcription "
                   "service. Set QUIBRA_SPEECH_MODEL to a model such as " +
                       std::string(models::kDefaultSpeechModel) +
                       " (fetched once with `quibra-backend fetch-model`), or give the server a "
                       "transcription service's key."};
  auto status = preparation_->status();
  if (status.stage == models::Stage::ready) return std::nullopt;
  if (status.stage == models::Stage::failed) {
    // A recording that arrives after a failure is what prompts another attempt. The answer below
    // still describes the status taken before it.
    preparation_->retry_if_passing();
    const auto& failure = *status.failure;
    bool again = models::is_passing(failure.problem);
    Unheard r{503,
              "speech_unavailable",
              "The speech model " + options_.model + " could not be prepared: " + failure.message,
              {{"reason", reason_of(failure.problem)}}};
    // Only a passing failure carries a retry time, in the body and for the header alike; otherwise
    // retry_after_seconds stays at -1 and no Retry-After is sent.
    if (again) {
      r.retry_after_seconds = 10;
      r.extra["retryAfter"] = 10;
    }
    return r;
  }
  // Progress in hundredths: the panel shows whole percents.
  double progress = std::round(status.progress * 100) / 100;
  // Ready and failed have returned above, so whatever is not loading is reported as fetching.
  Unheard r{503,
            "speech_preparing",
            "The speech model is being prepared (" +
                std::to_string(static_cast<int>(progress * 100)) + " %); try again shortly",
            {{"progress", progress},
             {"stage", status.stage == models::Stage::loading ? "loading" : "fetching"},
             {"retryAfter", status.retry_after_seconds}}};
  r.retry_after_seconds = status.retry_after_seconds;
  return r;
}

nlohmann::json OfflineHearing::status() const {
  if (!preparation_) return {{"stage", "off"}};
  auto status = preparation_->status();
  // Indexed by the numeric value of models::Stage, so the order here must follow the enum, and a
  // new stage needs its entry here too.
  static const char* const kStages[] = {"fetching", "loading", "ready", "failed"};
  nlohmann::json out = {{"stage", kStages[static_cast<int>(status.stage)]},
                        {"model", options_.model},
                        {"progress", std::round(status.progress * 100) / 100}};
  if (status.failure) out["reason"] = reason_of(status.failure->problem);
  auto load = queue_.load();
  out["running"] = load.running;
  out["waiting"] = load.waiting;
  return out;
}

Result<hearing::Whisper::Heard, Unheard> OfflineHearing::hear(
    const std::string& user, const std::vector<std::int16_t>& pcm16k, const Request& request,
    Clock::time_point arrived) {
  // Must come first: it also covers a null preparation_, which the next line dereferences.
  if (auto refusal = not_ready()) return fail(*refusal);
  auto model = preparation_->model();
  // Counted from arrival, so time spent queueing is taken from the recognition: with 60 s allowed,
  // a recording that waits 50 s has 10 s left to be heard.
  const auto deadline = arrived + options_.deadline;
  auto turn = queue_.wait_turn(user, deadline);
  if (!turn) {
    const auto& why = turn.error();
    int wait = why.retry_after_seconds;
    // A user's own backlog is answered with 429, any other refusal by the queue with 503, since
    // there the caller's own count is not the cause.
    if (why.why == FairQueue::Refusal::Why::user_full)
      return fail(Unheard{429,
                          "speech_busy",
                          "You have " + std::to_string(options_.per_user) +
                              " recordings waiting to be heard; try this one again shortly",
                          {{"retryAfter", wait}},
                          wait});
    return fail(Unheard{503,
                        "speech_busy",
                        "This server is hearing too many recordings; try again shortly",
                        {{"retryAfter", wait}},
                        wait});
  }
  auto heard = hear_offline(*model, pcm16k, request, transcription::language_code(request.language),
                            deadline);
  if (!heard) {
    // The recogniser's error is only text, so the clock tells a timeout from a real failure. An
    // error that comes back after the deadline counts as a timeout and is not logged.
    if (Clock::now() >= deadline)
      return fail(Unheard{504,
                          "speech_timeout",
                          "The recording could not be heard within " +
                              std::to_string(options_.deadline.count()) + " s; try again",
                          {{"retryAfter", 5}},
                          5});
    http::log_line("ERROR", "ai", "offline recognition failed: " + heard.error());
    return fail(Unheard{500, "recognition_unavailable",
                        "Speech recognition is not available: " + heard.error()});
  }
  return *heard;
}

}  // namespace quibra::ai
