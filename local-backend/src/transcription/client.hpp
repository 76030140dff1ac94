#pragma once
// Clients for the hosted transcription services a request can name: an OpenAI-compatible
// `audio/transcriptions` endpoint ("groq_whisper") and ElevenLabs' `speech-to-text`
// ("elevenlabs_scribe"). One blocking HTTPS request per recording, nothing kept.
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "transcription/config.hpp"

namespace quibra::transcription {

enum class Problem {
  no_key,        // this server has no key for the service
  refused_key,   // 401 or 403
  rate_limited,  // 429
  timed_out,
  unavailable,  // 5xx, or the service could not be reached
  rejected,     // any other 4xx: the service would not take this recording
  bad_answer,   // 2xx without the JSON we expect
};

struct Trouble {
  Problem problem;
  std::string detail;             // for the log: status and what went wrong, never the key
  long retry_after_seconds = -1;  // the service's own wait on a 429, when it gives one
};

struct Heard {
  std::string text;
  std::string language;  // two-letter code from the answer; empty when it says none
};

struct Recording {
  std::string_view bytes;
  std::string filename;      // as the client named it
  std::string content_type;  // as the client sent it
};

struct Ask {
  std::string language;                 // two-letter code; empty lets the service tell
  std::vector<std::string> vocabulary;  // the user's dictionary words
};

// The prompt an OpenAI-compatible service is given: the words, once each, joined by ", ",
// cut before the word that would take it past max_bytes (whisper reads only the prompt's
// last couple of hundred tokens, and a long one costs time on every request).
std::string prompt_of(const std::vector<std::string>& words, std::size_t max_bytes = 600);

// The wait a Retry-After header asks for, in seconds (a number or an HTTP date); -1 when none.
long retry_after_seconds(const std::string& header, long now_epoch_seconds);

Result<Heard, Trouble> transcribe(const std::string& provider, const Config& config,
                                  const Recording& recording, const Ask& ask);

}  // namespace quibra::transcription
