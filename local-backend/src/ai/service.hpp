#pragma once
// POST /functions/v1/ai-process: a recording in, its transcript and the expenses,
// debts and recurring payments said in it out. Runs on this machine only.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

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
  // The offline recogniser's Whisper model: a model hub name or a folder (QUIBRA_SPEECH_MODEL).
  std::string speech_model;
  // A folder with a sentence encoder's files (config.json, model.safetensors,
  // sentencepiece.bpe.model): categories are then also chosen by meaning. Empty: by the
  // lexicons' words alone.
  std::string reading_model;
  // The hosted services a request's `provider` may name; without a key for the one named,
  // the recording is heard offline.
  transcription::Config transcription;
};

// QUIBRA_AI_QUEUE_DIR, QUIBRA_AI_TODAY (a release build refuses both), and the
// transcription services' settings.
Result<Options, std::string> options_from_environment();

class Service {
 public:
  Service(const Settings& settings, Options options, db::Pool& pool);
  ~Service();
  void add_routes(http::Router& router);

 private:
  void handle(const httplib::Request& req, const http::BodyReader& read_body,
              httplib::Response& res);
  std::optional<std::string> next_queued_transcript();
  std::string today() const;
  // What was said, from the service the request names or from the offline recogniser;
  // false when an error answer has been sent.
  bool hear(const std::string& id, Request& request, httplib::Response& res, std::string& heard,
            std::string& timings);

  // The first of the caller's enabled currencies, read as the caller; USD when they have none.
  std::string main_currency(const auth::Caller& caller);

  const Settings& settings_;
  Options options_;
  db::Pool& pool_;
  // The offline model, loaded at the first recording that needs it; null with the reason why.
  std::shared_ptr<const hearing::Whisper> speech_model(std::string& why_not);
  std::mutex speech_model_mutex_;
  std::shared_ptr<const hearing::Whisper> whisper_;
};

}  // namespace quibra::ai
