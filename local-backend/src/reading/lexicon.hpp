#pragma once
// The words of one language, read from its lexicon file (lexicons/<code>.lex, built into the
// binary): numbers, currencies' spoken forms, dates, recurrence, debts, corrections, concepts
// and the texts items are named with. Extraction and the recogniser's grammar both read them.
//
// A line is "<kind> [argument]: phrase, phrase, ..."; "#" starts a comment. Phrases are
// folded like speech is (text.hpp), so a lexicon is written with its accents.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "reading/text.hpp"

namespace quibra::ai {

class Lexicon {
 public:
  struct Entry {
    std::string argument;  // "" when the kind has none
    std::vector<std::string> words;
    std::string phrase;  // as written
  };
  struct Match {
    std::size_t length;  // in tokens
    const Entry* entry;
  };

  static Lexicon parse(const std::string& code, const std::string& text);

  const std::string& code() const { return code_; }

  // Every entry of a kind, longest phrase first.
  const std::vector<Entry>& entries(const std::string& kind) const;
  // Whether one word is a phrase of this kind.
  bool has(const std::string& kind, const std::string& word) const;
  // The longest phrase of a kind said at tokens[i], over tokens still free.
  std::optional<Match> match(const std::string& kind, const std::vector<Token>& tokens,
                             std::size_t i) const;
  // A kind with its argument that appears once, as written ("expense": "Expense").
  std::string text(const std::string& kind, const std::string& argument = "") const;
  bool rule(const std::string& name) const;
  // Every folded word the lexicon holds, for telling languages apart.
  const std::set<std::string>& vocabulary() const { return vocabulary_; }

 private:
  std::string code_;
  std::map<std::string, std::vector<Entry>> entries_;
  std::map<std::string, std::set<std::string>> single_;
  std::set<std::string> vocabulary_;
};

// The languages read: one lexicon file each, built in. Nothing else lists them.
std::vector<std::string> languages_read();
bool reads_language(const std::string& code);

// The lexicons built in, by language code; an unknown code answers English's.
const Lexicon& lexicon_for(const std::string& code);
const std::vector<Lexicon>& all_lexicons();

// The lexicon files' contents by language code, generated at build time.
const std::map<std::string, std::string>& lexicon_sources();

}  // namespace quibra::ai
