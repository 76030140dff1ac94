#include "ai/pronunciation.hpp"

#include <algorithm>
#include <fstream>
#include <vector>

namespace quibra::ai {

std::string guess_pronunciation(const std::string& word) {
  static const std::vector<std::pair<std::string, std::string>> kRules = {
      {"eau", "OW"}, {"tch", "CH"}, {"sch", "SH"},  {"ch", "SH"},  {"sh", "SH"}, {"th", "T"},
      {"ph", "F"},   {"ck", "K"},   {"ng", "NG"},   {"qu", "K"},   {"ou", "UW"}, {"oo", "UW"},
      {"ee", "IY"},  {"ea", "IY"},  {"ai", "EY"},   {"ay", "EY"},  {"ei", "EY"}, {"oi", "W AA"},
      {"au", "OW"},  {"ie", "IY"},  {"an", "AA N"}, {"gn", "N Y"}, {"ll", "L"},  {"ss", "S"},
      {"tt", "T"},   {"mm", "M"},   {"nn", "N"},    {"rr", "R"},   {"pp", "P"},  {"ff", "F"},
      {"a", "AA"},   {"b", "B"},    {"d", "D"},     {"e", "EH"},   {"f", "F"},   {"h", "HH"},
      {"i", "IY"},   {"j", "ZH"},   {"k", "K"},     {"l", "L"},    {"m", "M"},   {"n", "N"},
      {"o", "OW"},   {"p", "P"},    {"q", "K"},     {"r", "R"},    {"s", "S"},   {"t", "T"},
      {"u", "UW"},   {"v", "V"},    {"w", "W"},     {"x", "K S"},  {"y", "IY"},  {"z", "Z"}};
  std::string phones;
  for (std::size_t i = 0; i < word.size();) {
    char c = word[i];
    std::string next = i + 1 < word.size() ? word.substr(i + 1, 1) : "";
    if (c == 'c' || c == 'g') {
      bool soft = next == "e" || next == "i" || next == "y";
      if (c == 'c' && next == "h") {
        phones += " SH";
        i += 2;
        continue;
      }
      phones += c == 'c' ? (soft ? " S" : " K") : (soft ? " ZH" : " G");
      ++i;
      continue;
    }
    // A final "e" or "s" after a vowel sound is mostly silent in the names this meets.
    if (c == 'e' && i + 1 == word.size() && i > 1) break;
    bool matched = false;
    for (const auto& [letters, sound] : kRules) {
      if (word.compare(i, letters.size(), letters) != 0) continue;
      phones += " " + sound;
      i += letters.size();
      matched = true;
      break;
    }
    if (!matched) return {};  // digits or letters outside a-z: no guess
  }
  return phones.empty() ? phones : phones.substr(1);
}

Result<Unit, std::string> Pronunciations::load(const std::string& model_dir) {
  std::lock_guard lock(mu_);
  if (loaded_) return Unit{};
  std::ifstream in(model_dir + "/cmudict-en-us.dict");
  if (!in) return fail("cannot read the pronunciations in " + model_dir);
  std::string line;
  while (std::getline(in, line)) {
    auto space = line.find(' ');
    if (space == std::string::npos) continue;
    std::string word = line.substr(0, std::min(space, line.find('(')));
    known_.insert(word);
    pronunciations_[word] += line + "\n";
  }
  // As Moroccans (and speech synthesis) say them; the dictionary has one form or none.
  for (const char* extra :
       {"dirham D IH R HH AE M", "dirham(2) D ER AH M", "dirhams(2) D IH R HH AE M Z",
        "dirhams(3) D ER R AH M Z", "dh D IY EY CH",
        // Tens as American speech says them, with the "t" flapped; the dictionary only has
        // that form for "thirty".
        "twenty(3) T W EH N D IY", "forty(2) F AO R D IY", "fifty(2) F IH F D IY",
        "sixty(2) S IH K S D IY", "seventy(3) S EH V AH N D IY", "eighty(2) EY D IY",
        "ninety(2) N AY N D IY",
        // Offered with the things people pay for; the dictionary predates it, and the
        // spelling guess says "flicks" as "fleeks".
        "netflix N EH T F L IH K S"}) {
    std::string line = extra;
    std::string word = line.substr(0, std::min(line.find(' '), line.find('(')));
    known_.insert(word);
    pronunciations_[word] += line + "\n";
  }
  loaded_ = true;
  return Unit{};
}

std::string Pronunciations::dictionary_for(const std::set<std::string>& words) const {
  std::string dict;
  for (const auto& w : words) {
    auto found = pronunciations_.find(w);
    if (found != pronunciations_.end()) {
      dict += found->second;
      continue;
    }
    std::string guess = guess_pronunciation(w);
    if (!guess.empty()) dict += w + " " + guess + "\n";
  }
  return dict;
}

}  // namespace quibra::ai
