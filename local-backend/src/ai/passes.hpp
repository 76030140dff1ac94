#pragma once
// The decoder's passes over one recording, each alone: a search with a grammar or a language
// model, the amounts weighed again word by word, the description words the looser model
// heard, and a second hearing by the model adapted to the voice.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ai/adapt.hpp"
#include "ai/language_model.hpp"
#include "ai/pronunciation.hpp"
#include "core/result.hpp"

namespace quibra::ai {

// One search (`-lm` or `-jsgf` and its options) over the whole recording.
Result<std::string, std::string> decode_with(const std::string& hmm,
                                             const std::vector<std::string>& search,
                                             const std::string& search_text,
                                             const std::string& dict,
                                             const std::vector<std::int16_t>& pcm);

// The sentence heard with each amount word replaced by the neighbour (a confusable amount word)
// that fits the sound best, each aligned on its own: with every number to choose from, the
// grammar's search loses paths, and kept "twenty" where "ninety", aligned alone, fits the
// sound better. Each word is weighed with the words either side of it over just their stretch
// of the recording, so that thirty seconds full of amounts costs about as much as one.
std::string best_amount_words(const std::string& hmm, const std::string& dict,
                              const std::string& heard, const std::vector<std::int16_t>& pcm,
                              const std::vector<std::string>& model_args = {});

// The sentence heard with each amount heard again over its own stretch, the word before it
// free to join it: the grammar's search let a free word take the amount's first syllables
// ("tip ninety" where "seventy" was said). Each is heard as it was or as an amount alone,
// so no word is added. Worth it only with the model adapted to the voice: unadapted, it
// took "twelve" for "twenty one". jsgf: the grammar whose <number> rule the amount is heard
// with; model_args as for best_amount_words.
std::string amounts_with_the_word_before(const std::string& hmm, const std::string& dict,
                                         const std::string& jsgf,
                                         const std::set<std::string>& currency_words,
                                         const std::string& heard,
                                         const std::vector<std::int16_t>& pcm,
                                         const std::vector<std::string>& model_args = {});

// The grammar's sentence with a description word replaced where the language model heard
// another one in its place and, aligned over the whole recording, the other fits the sound
// better. The grammar's search approximates the sounds across word boundaries and kept
// "new fruit" where "new shoes" fits better; the looser model still heard "shoes".
std::string with_words_the_model_heard(const std::string& hmm, const std::string& dict,
                                       const std::set<std::string>& grammar_words,
                                       const std::set<std::string>& currency_words,
                                       const std::string& first, const LanguageModel& model,
                                       const Pronunciations& pronunciations,
                                       const std::vector<std::int16_t>& audio);

// The recording heard again by the model adapted to what the first pass heard in it. A
// synthetic or unusual voice is far from the voices the model learnt; moved towards it,
// the model tells "seventy five" from "to monday five". The first pass stands when the
// adaptation cannot be made. currency_words: the grammar's, for amounts_with_the_word_before.
std::string heard_again_adapted(const std::string& hmm, const std::vector<std::string>& args,
                                const std::string& jsgf, const std::string& dict,
                                const std::string& first, const std::vector<std::int16_t>& audio,
                                Adaptation& adaptation,
                                const std::set<std::string>& currency_words = {});

}  // namespace quibra::ai
