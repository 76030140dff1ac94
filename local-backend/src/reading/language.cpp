/*
 * Settles which lexicon's code a transcript is read with. A given code is folded, cut at its first
 * separator and checked against the lexicons; an empty one or "auto" goes to detection. There a
 * single Arabic letter decides at once, and otherwise each word scores for the lexicons that know
 * it: one point as a "detect" word, two when no other vocabulary holds it.
 */
#include "reading/language.hpp"

#include <map>

#include "reading/lexicon.hpp"
#include "reading/text.hpp"

namespace quibra::ai {
namespace {

bool has_arabic_letters(const std::string& s) {
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    auto d = static_cast<unsigned char>(s[i + 1]);
    if ((c == 0xD8 && d >= 0xA1) || (c >= 0xD9 && c <= 0xDA) || (c == 0xDB && d < 0xB0)) {
      if (!(c == 0xD9 && d >= 0xA0 && d <= 0xAC)) return true;  // digits and separators aside
    }
  }
  return false;
}

}  // namespace

std::string detect_language(const std::string& transcript) {
  // A script only one language read writes in tells at once.
  if (has_arabic_letters(transcript))
    for (const auto& lex : all_lexicons())
      if (lex.rule("arabic-script")) return lex.code();
  const auto& all = all_lexicons();
  std::map<std::string, int> score;
  for (const auto& t : tokenize(transcript)) {
    if (t.punct) continue;
    bool accented = t.text != t.key;
    for (const auto& lex : all) {
      if (accented && lex.rule("unaccented")) continue;  // "thé" is no English "the"
      if (lex.has("detect", t.key)) score[lex.code()] += 1;
      if (!lex.vocabulary().count(t.key)) continue;
      bool unique = true;
      for (const auto& other : all)
        if (&other != &lex && other.vocabulary().count(t.key)) unique = false;
      if (unique) score[lex.code()] += 2;
    }
  }
  std::string best = "en";
  // Only a strictly higher score replaces the leader, so ties with English stay English and other
  // ties go to the first code in map order.
  for (const auto& [code, s] : score)
    if (s > score[best]) best = code;
  return best;
}

std::string language_of(const std::string& code, const std::string& transcript) {
  std::string c = fold(code);
  c = c.substr(0, c.find_first_of("-_ "));
  if (c.empty() || c == "auto") return detect_language(transcript);
  if (!reads_language(c)) throw LanguageNotRead(c);
  return c;
}

}  // namespace quibra::ai
