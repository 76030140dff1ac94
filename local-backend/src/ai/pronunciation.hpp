#pragma once
// How the words offered to the decoder sound: pocketsphinx's dictionary, a few forms it
// lacks, and a spelling guess for the rest.
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "core/result.hpp"

namespace quibra::ai {

// A rough spelling-to-sound guess for names the pronunciation dictionary lacks
// ("Marjane", "Careem"), in the model's phone set.
std::string guess_pronunciation(const std::string& word);

class Pronunciations {
 public:
  // Reads the model folder's dictionary once; later calls answer at once.
  Result<Unit, std::string> load(const std::string& model_dir);
  bool known(const std::string& word) const { return known_.count(word) > 0; }
  // The dictionary lines for these words; guessed where the pronunciations lack one.
  std::string dictionary_for(const std::set<std::string>& words) const;

 private:
  std::mutex mu_;  // guards the loading
  bool loaded_ = false;
  std::set<std::string> known_;
  // word -> its dictionary lines ("word PH ON ES", "word(2) ..."); a decoder given only
  // the words of its language model starts in milliseconds instead of seconds.
  std::map<std::string, std::string> pronunciations_;
};

}  // namespace quibra::ai
