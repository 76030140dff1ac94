#pragma once
// POST /functions/v1/ai-process: a recording in, its transcript and the expenses,
// debts and recurring payments said in it out. Runs on this machine only.
#include <memory>
#include <optional>
#include <string>

#include "core/limits.hpp"
#include "core/result.hpp"
#include "core/settings.hpp"
#include "http/http.hpp"
#include "transcription/config.hpp"

namespace quibra::ai {

class Recognizer;
struct Request;

struct Options {
  // Development only: answer queued transcripts (one file each, oldest first) instead of
  // transcribing, so that tests and demos do not depend on a voice.
  std::string transcript_queue_dir;
  // Development only: the day relative dates are resolved against (YYYY-MM-DD).
  std::string fixed_today;
  std::string model_dir = "/usr/share/pocketsphinx/model/en-us";
  // The hosted services a request's `provider` may name; without a key for the one named,
  // English is heard offline and other languages are refused.
  transcription::Config transcription;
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
  Service(const Settings& settings, Options options);
  ~Service();
  void add_routes(http::Router& router);

 private:
  void handle(const httplib::Request& req, const http::BodyReader& read_body,
              httplib::Response& res);
  std::optional<std::string> next_queued_transcript();
  std::string today() const;
  // What was said, from the service the request names or from the offline recogniser;
  // false when an error answer has been sent.
  bool hear(const std::string& id, const std::string& user, Request& request,
            httplib::Response& res, std::string& heard, std::string& timings);

  const Settings& settings_;
  Options options_;
  std::unique_ptr<Recognizer> recognizer_;
  std::unique_ptr<ConcurrencyLimiter> service_slots_;
};

}  // namespace quibra::ai
