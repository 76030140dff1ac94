#pragma once
// POST /functions/v1/ai-process: a recording in, its transcript and the expenses,
// debts and recurring payments said in it out. Runs on this machine only.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "ai/offline_hearing.hpp"
#include "core/limits.hpp"
#include "core/result.hpp"
#include "core/settings.hpp"
#include "db/db.hpp"
#include "http/http.hpp"
#include "transcription/config.hpp"

namespace quibra::auth {
struct Caller;
}

namespace quibra::hearing {
class Whisper;
}

namespace quibra::ai {

struct Request;

struct Options {
  // Development only: answer queued transcripts (one file each, oldest first) instead of
  // transcribing, so that tests and demos do not depend on a voice.
  std::string transcript_queue_dir;
  // Development only: the day relative dates are resolved against (YYYY-MM-DD).
  std::string fixed_today;
  // The hosted services a request's `provider` may name; without a key for the one named,
  // speech is heard on this machine.
  transcription::Config transcription;
  OfflineOptions offline;
  // A folder with a sentence encoder's files (config.json, model.safetensors,
  // sentencepiece.bpe.model): categories are then also chosen by meaning. Empty: by the
  // lexicons' words alone (QUIBRA_READING_MODEL).
  std::string reading_model;
  // Requests waiting for a service hold an HTTP worker each: at most this many of one user's
  // at once, and of everyone's at most `service_workers` (by default a quarter of the HTTP
  // workers), so that the rest of the workers stay free for everything else.
  std::size_t service_per_user = 3;
  std::size_t service_workers = 8;
};

// QUIBRA_AI_QUEUE_DIR, QUIBRA_AI_TODAY (a release build refuses both), the transcription
// services' settings, QUIBRA_AI_SERVICE_PER_USER and QUIBRA_AI_SERVICE_WORKERS.
Result<Options, std::string> options_from_environment();

class Service {
 public:
  Service(const Settings& settings, Options options, db::Pool& pool);
  ~Service();
  void add_routes(http::Router& router);
  // The offline speech model's state, for /health.
  nlohmann::json speech_status() const { return offline_->status(); }

 private:
  void handle(const httplib::Request& req, const http::BodyReader& read_body,
              httplib::Response& res);
  std::optional<std::string> next_queued_transcript();
  std::string today() const;
  // What was said, from the service the request names or from the offline recogniser;
  // false when an error answer has been sent.
  bool hear(const std::string& id, const std::string& user,
            std::chrono::steady_clock::time_point arrived, Request& request, httplib::Response& res,
            std::string& heard, std::string& timings);

  // The first of the caller's enabled currencies, read as the caller; USD when they have none.
  std::string main_currency(const auth::Caller& caller);

  const Settings& settings_;
  Options options_;
  db::Pool& pool_;
  std::unique_ptr<OfflineHearing> offline_;
  std::unique_ptr<ConcurrencyLimiter> service_slots_;
};

}  // namespace quibra::ai
