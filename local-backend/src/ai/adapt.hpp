#pragma once
// Speaker adaptation for one recording: the acoustic model's means are moved towards this
// voice and microphone (a global MLLR transform estimated with sphinxtrain's tools from a
// first transcript), so that a second pass hears the words the first one confused.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace quibra::ai {

// The model's mixture weights in sphinxtrain's form, from pocketsphinx's compressed
// `sendump`: each byte is a log weight in steps of 1.0001^(2^shift).
Result<std::string, std::string> mixture_weights_from_sendump(const std::string& sendump);

// Whether a transform file (sphinxtrain's text form) is whole, finite and changes anything;
// with nothing to learn from, the tools write the identity.
bool transform_moves_the_model(const std::string& text);

class Adaptation {
 public:
  // hmm: the acoustic model's folder; tools: where sphinxtrain's programs are.
  Adaptation(std::string hmm, std::string tools);
  ~Adaptation();
  Adaptation(const Adaptation&) = delete;
  Adaptation& operator=(const Adaptation&) = delete;

  // The transform's file for this recording heard as `words` (pronunciations in `dict`),
  // inside `dir`; nothing when the tools are missing or fail, and the first pass stands.
  std::optional<std::string> estimate(const std::vector<std::int16_t>& pcm,
                                      const std::vector<std::string>& words,
                                      const std::string& dict, const std::string& dir);

 private:
  // The text model definition and the mixture weights the tools read, made once.
  bool prepare();

  std::string hmm_, tools_;
  std::mutex mu_;
  bool prepared_ = false, unusable_ = false;
  std::string model_dir_, tied_states_;
  std::vector<std::string> feature_args_;
};

}  // namespace quibra::ai
