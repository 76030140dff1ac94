#pragma once
// POST /functions/v1/ai-process: a recording in, its transcript and the expenses,
// debts and recurring payments said in it out. Runs on this machine only.
#include <memory>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "core/settings.hpp"
#include "http/http.hpp"

namespace quibra::ai {

class Recognizer;

struct Options {
  // Development only: answer queued transcripts (one file each, oldest first) instead of
  // transcribing, so that tests and demos do not depend on a voice.
  std::string transcript_queue_dir;
  // Development only: the day relative dates are resolved against (YYYY-MM-DD).
  std::string fixed_today;
  std::string model_dir = "/usr/share/pocketsphinx/model/en-us";
};

// QUIBRA_AI_QUEUE_DIR, QUIBRA_AI_TODAY; a release build refuses both.
Result<Options, std::string> options_from_environment();

class Service {
 public:
  Service(const Settings& settings, Options options);
  ~Service();
  void add_routes(http::Router& router);

 private:
  void handle(const httplib::Request& req, httplib::Response& res);
  std::optional<std::string> next_queued_transcript();
  std::string today() const;

  const Settings& settings_;
  Options options_;
  std::unique_ptr<Recognizer> recognizer_;
};

}  // namespace quibra::ai
