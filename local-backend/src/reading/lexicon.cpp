/*
 * Parses each lexicon source into entries grouped by kind, and derives two word sets on the way:
 * single-word phrases, which has() looks up, and the vocabulary that language detection compares.
 * The parsing happens once, at the first call of all_lexicons(), and the result is only read
 * afterwards. match() relies on the order in which parse() leaves the entries.
 */
#include "reading/lexicon.hpp"

#include <algorithm>
#include <sstream>

namespace quibra::ai {
namespace {

std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

}  // namespace

Lexicon Lexicon::parse(const std::string& code, const std::string& text) {
  Lexicon lex;
  lex.code_ = code;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // The comment is cut before the colon is looked for, so a "#" ends a "text" line too and
    // cannot be part of its phrase.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream head(line.substr(0, colon));
    std::string kind, argument, more;
    head >> kind >> argument;
    while (head >> more) argument += " " + more;  // "currency MAD AED": codes in preference
    if (kind.empty()) continue;
    std::string rest = line.substr(colon + 1);
    if (kind == "text") {  // said back as written, never matched; may hold commas
      lex.entries_[kind].push_back(Entry{argument, {}, trim(rest)});
      continue;
    }
    std::size_t start = 0;
    // The last phrase has no comma and ends at rest.size(), which puts start one past it and stops
    // the loop.
    while (start <= rest.size()) {
      auto comma = rest.find(',', start);
      if (comma == std::string::npos) comma = rest.size();
      std::string phrase = trim(rest.substr(start, comma - start));
      start = comma + 1;
      if (phrase.empty()) continue;
      Entry e{argument, words_of(phrase), phrase};
      // An entry without words would match at every position with length 0, and a caller advancing
      // by that length would stand still.
      if (e.words.empty()) continue;
      for (const auto& w : e.words) {
        // Words of concept names stay out of the vocabulary, so they neither score for a language
        // nor make another's word less unique.
        if (kind != "concept-name") lex.vocabulary_.insert(w);
      }
      if (e.words.size() == 1) lex.single_[kind].insert(e.words.front());
      lex.entries_[kind].push_back(std::move(e));
    }
  }
  // match() returns its first hit, so this order is what makes that hit the longest; being stable,
  // it keeps phrases of equal length in file order.
  for (auto& [kind, list] : lex.entries_)
    std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
      return a.words.size() > b.words.size();
    });
  return lex;
}

const std::vector<Lexicon::Entry>& Lexicon::entries(const std::string& kind) const {
  // Static, so the reference answered for an unknown kind stays valid.
  static const std::vector<Entry> kNone;
  auto it = entries_.find(kind);
  return it == entries_.end() ? kNone : it->second;
}

bool Lexicon::has(const std::string& kind, const std::string& word) const {
  auto it = single_.find(kind);
  return it != single_.end() && it->second.count(word) > 0;
}

std::optional<Lexicon::Match> Lexicon::match(const std::string& kind,
                                             const std::vector<Token>& tokens,
                                             std::size_t i) const {
  for (const auto& e : entries(kind)) {
    if (i + e.words.size() > tokens.size()) continue;
    bool ok = true;
    for (std::size_t k = 0; k < e.words.size() && ok; ++k) {
      const Token& t = tokens[i + k];
      ok = !t.used && !t.punct && t.key == e.words[k];
    }
    if (ok) return Match{e.words.size(), &e};
  }
  return std::nullopt;
}

bool Lexicon::rule(const std::string& name) const {
  // Compared with the phrase as written, not folded, so the spelling in the lexicon must be exact.
  for (const auto& e : entries("rule"))
    if (e.phrase == name) return true;
  return false;
}

std::string Lexicon::text(const std::string& kind, const std::string& argument) const {
  for (const auto& e : entries(kind))
    if (e.argument == argument) return e.phrase;
  return {};
}

const std::vector<Lexicon>& all_lexicons() {
  // The vector never changes once built, so references to a lexicon and the entry pointers in a
  // Match stay good.
  static const std::vector<Lexicon> kAll = [] {
    std::vector<Lexicon> out;
    for (const auto& [code, text] : lexicon_sources()) out.push_back(Lexicon::parse(code, text));
    return out;
  }();
  return kAll;
}

std::vector<std::string> languages_read() {
  std::vector<std::string> out;
  for (const auto& lex : all_lexicons()) out.push_back(lex.code());
  return out;
}

bool reads_language(const std::string& code) {
  for (const auto& lex : all_lexicons())
    if (lex.code() == code) return true;
  return false;
}

const Lexicon& lexicon_for(const std::string& code) {
  const Lexicon* english = nullptr;
  for (const auto& lex : all_lexicons()) {
    if (lex.code() == code) return lex;
    if (lex.code() == "en") english = &lex;
  }
  // Without an English lexicon the first one stands in, which needs the list not to be empty.
  return english ? *english : all_lexicons().front();
}

}  // namespace quibra::ai
