#include "reading/categories.hpp"

#include <map>
#include <mutex>
#include <set>

#include "reading/encoder.hpp"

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

std::string category_by_words(const std::vector<Token>& t, const Context& ctx);

struct EncoderSetting {
  std::mutex mutex;
  std::shared_ptr<const SentenceEncoder> encoder;
  CategoryMode mode = CategoryMode::lexicon;
  std::map<std::string, std::vector<float>> cache;  // category texts, embedded once
};

EncoderSetting& encoder_setting() {
  static EncoderSetting s;
  return s;
}

// Below this likeness an item's words name no category: the fallback holds.
constexpr float kLikeness = 0.3f;
constexpr std::size_t kCachedTexts = 4096;

std::vector<float> category_vector(const SentenceEncoder& encoder, const std::string& text) {
  auto& s = encoder_setting();
  {
    std::lock_guard lock(s.mutex);
    if (auto it = s.cache.find(text); it != s.cache.end()) return it->second;
  }
  auto v = encoder.embed(text);
  std::lock_guard lock(s.mutex);
  if (s.cache.size() >= kCachedTexts) s.cache.clear();
  s.cache.emplace(text, v);
  return v;
}

// The category whose names or description mean most what the item's words say; empty when
// none comes near enough.
std::string category_by_meaning(const SentenceEncoder& encoder, const std::vector<Token>& t,
                                const std::string& merchant, const Context& ctx) {
  std::string said;
  for (const auto& tok : t)
    if (!tok.used && !tok.punct && !tok.number && !ctx.lexicon.has("filler", tok.key))
      said += (said.empty() ? "" : " ") + tok.text;
  if (!merchant.empty()) said += (said.empty() ? "" : " ") + merchant;
  if (said.empty()) return {};
  auto item = encoder.embed(said);
  float best = kLikeness;
  std::string best_id;
  for (const auto& c : ctx.request.categories) {
    if (c.id == "other") continue;  // the fallback is never chosen by likeness
    std::vector<std::string> texts = c.names;
    if (!c.description.empty()) texts.push_back(c.description);
    for (const auto& text : texts) {
      float likeness = cosine(item, category_vector(encoder, text));
      if (likeness > best) best = likeness, best_id = c.id;
    }
  }
  return best_id;
}

}  // namespace

void use_category_encoder(std::shared_ptr<const SentenceEncoder> encoder, CategoryMode mode) {
  auto& s = encoder_setting();
  std::lock_guard lock(s.mutex);
  s.encoder = std::move(encoder);
  s.mode = s.encoder ? mode : CategoryMode::lexicon;
  s.cache.clear();
}

std::string pick_category(const std::vector<Token>& t, const Context& ctx,
                          const std::string& merchant) {
  const auto& request = ctx.request;
  if (request.categories.empty()) return "other";
  std::shared_ptr<const SentenceEncoder> encoder;
  CategoryMode mode;
  {
    auto& s = encoder_setting();
    std::lock_guard lock(s.mutex);
    encoder = s.encoder;
    mode = s.mode;
  }
  std::string by_words = mode == CategoryMode::encoder ? "" : category_by_words(t, ctx);
  std::string chosen = by_words;
  if (chosen.empty() && encoder && mode != CategoryMode::lexicon)
    chosen = category_by_meaning(*encoder, t, merchant, ctx);
  if (!chosen.empty()) return chosen;
  for (const auto& c : request.categories)
    if (c.id == "other") return c.id;
  return request.categories.front().id;
}

namespace {

// The category the lexicon's words tie the item to; empty when none.
std::string category_by_words(const std::vector<Token>& t, const Context& ctx) {
  const auto& request = ctx.request;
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
  return best_id;
}

}  // namespace

}  // namespace quibra::ai
