#include "reading/categories.hpp"

#include <map>
#include <set>

namespace quibra::ai {
namespace {

// Each concept's words that name it in a category, in every language: a user's category
// named in Spanish ties to the concept an English speaker's words are read against.
const std::map<std::string, std::set<std::string>>& concept_labels() {
  static const std::map<std::string, std::set<std::string>> k = [] {
    std::map<std::string, std::set<std::string>> out;
    for (const auto& lex : all_lexicons())
      for (const auto& e : lex.entries("concept-name"))
        out[e.argument].insert(singular(join_words(e.words)));
    return out;
  }();
  return k;
}

}  // namespace

std::string pick_category(const std::vector<Token>& t, const Context& ctx) {
  const auto& request = ctx.request;
  if (request.categories.empty()) return "other";
  std::set<std::string> said;
  for (const auto& tok : t)
    if (!tok.punct && !tok.number) said.insert(singular(tok.key));
  // Phrases of more than one word ("sœur", "سيارة أجرة") count as their joined words.
  std::string said_text;
  for (const auto& tok : t)
    if (!tok.punct && !tok.number) said_text += " " + tok.key;
  said_text += " ";
  auto said_phrase = [&](const std::vector<std::string>& words) {
    if (words.size() == 1) return said.count(singular(words.front())) > 0;
    std::string phrase = " ";
    phrase += join_words(words);
    phrase += ' ';
    return said_text.find(phrase) != std::string::npos;
  };
  int best = 0;
  std::string best_id;
  for (const auto& c : request.categories) {
    std::set<std::string> own;
    int score = 0;
    for (const auto& name : c.names) {
      int hit = 0;
      for (const auto& x : words_of(name)) {
        own.insert(singular(x));
        if (x.size() > 2 && said.count(singular(x))) ++hit;
      }
      score = std::max(score, hit * 6);
    }
    own.insert(singular(fold(c.id)));
    if (said.count(singular(fold(c.id)))) score = std::max(score, 6);
    for (const auto& x : words_of(c.description)) {
      if (x.size() < 4) continue;
      own.insert(singular(x));
      if (said.count(singular(x))) score += 3;
    }
    // A concept named by the category's own name or id counts more than one its
    // description merely touches ("market shopping" is not Shopping).
    std::set<std::string> named;
    for (const auto& name : c.names)
      for (const auto& x : words_of(name)) named.insert(singular(x));
    named.insert(singular(fold(c.id)));
    for (const auto& [concept_id, labels] : concept_labels()) {
      int weight = 0;
      for (const auto& label : labels) {
        if (named.count(label))
          weight = 3;
        else if (own.count(label))
          weight = std::max(weight, 1);
      }
      if (weight == 0) continue;
      for (const auto& e : ctx.lexicon.entries("concept"))
        if (e.argument == concept_id && said_phrase(e.words)) score += weight;
    }
    if (score > best) best = score, best_id = c.id;
  }
  if (!best_id.empty()) return best_id;
  for (const auto& c : request.categories)
    if (c.id == "other") return c.id;
  return request.categories.front().id;
}

}  // namespace quibra::ai
