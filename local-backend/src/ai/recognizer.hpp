#pragma once
// Offline speech to text with pocketsphinx's US English model, steered per request by a
// small language model made from what this user is likely to say.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ai/adapt.hpp"
#include "ai/request.hpp"
#include "core/result.hpp"

namespace quibra::ai {

// An ARPA bigram model over sentences of the kind people dictate here, filled with the
// request's own categories, wallets, currencies and dictionary words. Words outside
// `known` are left out.
struct LanguageModel {
  std::string arpa;
  std::set<std::string> words;
};
LanguageModel build_language_model(const Request& request,
                                   const std::function<bool(const std::string&)>& known);

// A JSGF grammar for a first statement: any run of the words a description, place, person,
// wallet or date is said with, around at least one amount in words followed by one of the
// request's currencies. Much narrower than the language model, so the numbers and currency
// words come out right; a recording it cannot match falls back to the language model. Two
// amounts always have a word between them: nobody says "thirty dollars four hundred
// dirhams", and the grammar heard just that in "fuel for the car, four hundred dirhams".
struct Grammar {
  std::string jsgf;
  std::set<std::string> words;
  std::set<std::string> currency_words;  // the words its currencies are said with
};
Grammar build_grammar(const Request& request, const std::function<bool(const std::string&)>& known);

// A rough spelling-to-sound guess for names the pronunciation dictionary lacks
// ("Marjane", "Careem"), in the model's phone set.
std::string guess_pronunciation(const std::string& word);

// The recording without the quiet before the first word and after the last. The grammar has
// no silence of its own: a second of quiet while the user settled was heard as words ("eight
// bucks the"), and a recording started and stopped by hand always has some.
std::vector<std::int16_t> without_edge_quiet(const std::vector<std::int16_t>& pcm);

// The recording with a faint, fixed hiss added. Pauses of digital silence (speech synthesis,
// a browser's noise suppression) are nothing the silence model was trained on: without it they
// were heard as short words ("our", "up") and took the description's first words with them.
std::vector<std::int16_t> with_noise_floor(const std::vector<std::int16_t>& pcm);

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
  Result<Unit, std::string> load();
  // The dictionary lines for these words; guessed where the pronunciations lack one.
  std::string dictionary_for(const std::set<std::string>& words) const;
  // The grammar's sentence with a description word replaced where the language model heard
  // another one in its place and, aligned over the whole recording, the other fits the sound
  // better. The grammar's search approximates the sounds across word boundaries and kept
  // "new fruit" where "new shoes" fits better; the looser model still heard "shoes".
  std::string with_words_the_model_heard(const std::string& hmm, const std::string& dict,
                                         const std::set<std::string>& grammar_words,
                                         const std::set<std::string>& currency_words,
                                         const std::string& first, const LanguageModel& model,
                                         const std::vector<std::int16_t>& audio);
  // The recording heard again by the model adapted to what the first pass heard in it. A
  // synthetic or unusual voice is far from the voices the model learnt; moved towards it,
  // the model tells "seventy five" from "to monday five". The first pass stands when the
  // adaptation cannot be made.
  std::string heard_again_adapted(const std::string& hmm, const std::vector<std::string>& args,
                                  const std::string& jsgf, const std::string& dict,
                                  const std::string& first, const std::vector<std::int16_t>& audio);

  std::string model_dir_;
  std::mutex mu_;  // guards the loading of the pronunciations
  bool loaded_ = false;
  std::set<std::string> known_;
  // word -> its dictionary lines ("word PH ON ES", "word(2) ..."); a decoder given only
  // the words of its language model starts in milliseconds instead of seconds.
  std::map<std::string, std::string> pronunciations_;
  Adaptation adaptation_;
};

}  // namespace quibra::ai
