#pragma once
// Offline speech to text with pocketsphinx's US English model, steered per request by a
// small language model made from what this user is likely to say.
#include <cstdint>
#include <string>
#include <vector>

#include "ai/adapt.hpp"
#include "ai/conditioning.hpp"
#include "ai/grammar.hpp"
#include "ai/language_model.hpp"
#include "ai/pronunciation.hpp"
#include "ai/request.hpp"
#include "core/result.hpp"

namespace quibra::ai {

class Recognizer {
 public:
  // adaptation_tools: the folder of sphinxtrain's programs; without them every recording is
  // heard once, unadapted.
  explicit Recognizer(std::string model_dir, std::string adaptation_tools = "/usr/lib/sphinxtrain");
  ~Recognizer();
  Recognizer(const Recognizer&) = delete;
  Recognizer& operator=(const Recognizer&) = delete;

  // The benchmark compares the others with grammar_first: language_model_only skips the
  // grammar, grammar_unadapted the second pass with the model adapted to the voice.
  enum class Search { grammar_first, grammar_unadapted, language_model_only };
  Result<std::string, std::string> transcribe(const std::vector<std::int16_t>& pcm,
                                              const Request& request,
                                              Search search = Search::grammar_first);

 private:
  std::string model_dir_;
  Pronunciations pronunciations_;
  Adaptation adaptation_;
};

}  // namespace quibra::ai
