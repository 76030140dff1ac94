#pragma once
// Model files by name: a folder the user chose, or a repository of the model hub fetched into
// the hub's own cache layout, so that other tools on the machine share the download.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace quibra::models {

// The model the offline recogniser uses when QUIBRA_SPEECH_MODEL names none.
inline constexpr const char* kDefaultSpeechModel = "openai/whisper-small";

struct HubSettings {
  std::string endpoint = "https://huggingface.co";  // without a trailing slash
  std::filesystem::path cache;                      // the hub's cache root
  bool offline = false;
  std::string token;  // sent to the endpoint's host only
  long connect_timeout_seconds = 15;
  // A transfer slower than 1 KB/s for this long counts as cut.
  long stall_seconds = 30;
  // Set to end a fetch early (the server stopping); what arrived is kept for a resume.
  const std::atomic<bool>* cancel = nullptr;
};

// HF_ENDPOINT, HF_HUB_CACHE (else $HF_HOME/hub, else ~/.cache/huggingface/hub),
// HF_HUB_OFFLINE and HF_TOKEN, as the hub's own tools read them.
HubSettings hub_settings_from_environment();

enum class FetchProblem {
  bad_name,
  no_network,
  unknown_model,
  offline_not_cached,
  disk_full,
  corrupt,
  truncated,
  not_whisper,
  server_error,
};

struct FetchError {
  FetchProblem problem;
  std::string message;  // says what to do, for the log and the terminal
};

// Worth another try later on its own: the network, the server or a cut transfer.
bool is_passing(FetchProblem problem);

struct FetchProgress {
  std::uint64_t done = 0;   // bytes present, over all files
  std::uint64_t total = 0;  // 0 until every file's size is known
  std::string file;         // the one being fetched
};
using ProgressFn = std::function<void(const FetchProgress&)>;

struct ModelFile {
  std::string name;
  bool required = true;
};
// What a Whisper checkpoint is read from.
const std::vector<ModelFile>& whisper_files();

// True when the setting names a folder rather than a hub repository.
bool names_folder(std::string_view setting);

// The folder the model's files are in: the chosen folder itself, or the cached snapshot,
// fetched first when it is missing or incomplete (unless offline). A cut transfer resumes
// where it stopped, in this call or the next.
Result<std::filesystem::path, FetchError> model_folder(const std::string& setting,
                                                       const HubSettings& hub,
                                                       const ProgressFn& progress = {});

// The folder's config.json describes a Whisper model.
Result<Unit, FetchError> check_whisper_config(const std::filesystem::path& folder);

}  // namespace quibra::models
