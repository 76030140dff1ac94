#pragma once
// Where the hosted transcription services are and the keys to them. Read once at start, from
// the environment or from a file only its owner can read; the keys never leave this process
// except towards their own service.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/result.hpp"

namespace quibra::transcription {

struct Endpoint {
  std::string key;
  std::string base_url;  // without a trailing slash
  std::string model;
  bool has_key() const { return !key.empty(); }
};

struct Config {
  Endpoint groq_whisper{"", "https://api.groq.com/openai/v1", "whisper-large-v3-turbo"};
  Endpoint elevenlabs_scribe{"", "https://api.elevenlabs.io/v1", "scribe_v1"};
  std::chrono::milliseconds timeout{30000};

  // The service a request's `provider` names; none for a name we do not know.
  const Endpoint* endpoint(const std::string& provider) const;
};

// The file in the data folder that may hold the same settings as the environment.
constexpr const char* kSettingsFileName = "transcription.env";

using Lookup = std::function<std::optional<std::string>(const std::string& name)>;

// `environment` wins over the file's NAME=value lines. The file, when present, must belong to
// this user and be closed to everyone else; a loose one is refused rather than read.
Result<Config, std::string> config_from(const Lookup& environment, const std::string& data_dir);

// QUIBRA_BACKEND_DATA names the data folder.
Result<Config, std::string> config_from_environment();

}  // namespace quibra::transcription
