#pragma once
// Whisper checkpoints heard on the device. One loaded model is immutable and shared by every
// thread; each transcription owns its caches and scratch, so calls never contend.
#include <chrono>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace quibra::hearing {

struct WhisperOptions {
  int threads = 2;
};

struct WhisperModel;  // the weights and tokenizer, defined where they are loaded

class Whisper {  // immutable after load; share one per process
 public:
  static Result<std::shared_ptr<const Whisper>, std::string> load(
      const std::filesystem::path& folder, WhisperOptions = {});
  struct Ask {
    std::string language;                 // "fr", or "" to detect
    std::vector<std::string> candidates;  // languages detection may choose among (empty = all)
    std::string prompt;                   // the user's dictionary words
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  };
  struct Heard {
    std::string text;
    std::string language;
    bool silence = false;
  };
  Result<Heard, std::string> transcribe(std::span<const float> pcm16k, const Ask&) const;

  explicit Whisper(std::shared_ptr<const WhisperModel> model) : model_(std::move(model)) {}

 private:
  std::shared_ptr<const WhisperModel> model_;
};

}  // namespace quibra::hearing
