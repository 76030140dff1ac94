#pragma once
// Speech heard on this machine: one Whisper model per process, prepared in the background,
// and a few recognition turns shared fairly between users, each with a deadline.
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "ai/request.hpp"
#include "core/fair_queue.hpp"
#include "core/result.hpp"
#include "hearing/whisper.hpp"
#include "models/hub.hpp"
#include "models/preparation.hpp"

namespace quibra::ai {

struct OfflineOptions {
  // A hub name or a folder; "none" leaves speech to the transcription services.
  std::string model = models::kDefaultSpeechModel;
  models::HubSettings hub;
  std::size_t workers = 1;  // recognitions at once
  int threads = 2;          // each recognition's own
  std::size_t per_user = 8;
  std::size_t waiting = 16;
  std::chrono::seconds deadline{60};  // from arrival to the transcript
};

// QUIBRA_SPEECH_MODEL, QUIBRA_SPEECH_WORKERS, QUIBRA_SPEECH_THREADS,
// QUIBRA_SPEECH_QUEUE_PER_USER, QUIBRA_SPEECH_DEADLINE_S and the hub's HF_* variables.
// The waiting bound keeps half of the HTTP workers free for everything else.
Result<OfflineOptions, std::string> offline_options_from_environment(std::size_t http_workers);

// An answer ai-process sends as it is.
struct Unheard {
  int status;
  std::string code;
  std::string message;
  nlohmann::json extra = nlohmann::json::object();
  int retry_after_seconds = -1;  // also sent as Retry-After when set
};

class OfflineHearing {
 public:
  explicit OfflineHearing(OfflineOptions options);
  bool configured() const { return preparation_ != nullptr; }
  const OfflineOptions& options() const { return options_; }

  // What was said in a 16 kHz recording, in the request's language or the one found for
  // "auto"; `arrived` starts its deadline.
  Result<hearing::Whisper::Heard, Unheard> hear(const std::string& user,
                                                const std::vector<std::int16_t>& pcm16k,
                                                const Request& request,
                                                std::chrono::steady_clock::time_point arrived);

  // A refusal for a recording that arrives now, before it is decoded: the model not
  // ready, or none at all.
  std::optional<Unheard> not_ready();

  // Where the model stands, for /health: {"stage": "fetching"|"loading"|"ready"|"failed"|"off",
  // ...}.
  nlohmann::json status() const;

 private:
  OfflineOptions options_;
  std::unique_ptr<models::Preparation<hearing::Whisper>> preparation_;
  FairQueue queue_;
};

}  // namespace quibra::ai
