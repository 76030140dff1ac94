// The categories' sentence encoder with its real model (fetched by the fetch_reading_model
// test): meaning across languages, categories for words no lexicon holds, and extraction
// unchanged without it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ai_transcripts.hpp"
#include "reading/categories.hpp"
#include "reading/encoder.hpp"
#include "reading/extract.hpp"

using namespace quibra::ai;
namespace t = quibra::ai::transcripts;

namespace {

std::shared_ptr<const SentenceEncoder> encoder() {
  static auto loaded = [] {
    auto e = SentenceEncoder::load(QUIBRA_READING_MODEL_DIR, 2);
    EXPECT_TRUE(e) << (e ? "" : e.error());
    return e ? *e : nullptr;
  }();
  return loaded;
}

std::string category_of(const std::string& said, const std::string& language) {
  auto items = extract_items(said, t::user_request(language), t::kToday);
  return items.size() == 1 ? items[0].category : "(" + std::to_string(items.size()) + " items)";
}

}  // namespace

TEST(SentenceEncoder, AWordIsNearestTheDescriptionItMeansInEveryLanguage) {
  auto e = encoder();
  ASSERT_TRUE(e);
  const auto health = e->embed("Pharmacy, doctor, insurance");
  const auto fun = e->embed("Cinema, streaming, games, outings");
  for (const char* doctor : {"doctor", "médecin", "médico", "طبيب", "Arzt", "medico"}) {
    EXPECT_GT(cosine(e->embed(doctor), health), cosine(e->embed(doctor), fun)) << doctor;
  }
  const auto v = e->embed("bus");
  EXPECT_NEAR(cosine(v, v), 1.0f, 1e-4);
  EXPECT_EQ(e->embed("").size(), v.size());
  EXPECT_EQ(e->embed(std::string(20000, 'x')).size(), v.size());  // cut, never refused
}

TEST(SentenceEncoder, ABrokenFolderIsRefusedWithItsReason) {
  auto dir = std::filesystem::temp_directory_path() / "quibra-encoder-broken";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "config.json") << R"({"model_type":"bert","hidden_size":384})";
  auto e = SentenceEncoder::load(dir);
  ASSERT_FALSE(e);
  EXPECT_NE(e.error().find("config.json"), std::string::npos) << e.error();
  std::filesystem::remove_all(dir);
  EXPECT_FALSE(SentenceEncoder::load("/nonexistent/quibra"));
}

// Words the lexicons do not hold get their category by meaning; without the encoder they
// fall back to Other, as before, and the amounts never change.
TEST(SentenceEncoder, CategoriesForWordsNoLexiconHolds) {
  ASSERT_TRUE(encoder());
  const struct {
    const char* said;
    const char* language;
    const char* category;
  } cases[] = {
      {"antibiotics 60 dirhams", "en", "health"},
      {"ibuprofène 30 dirhams", "fr", "health"},
      {"churros con chocolate 30 dírhams", "es", "food"},
      {"Straßenbahnticket 3 Euro", "de", "transport"},
      {"antibiotici 25 euro", "it", "health"},
  };
  for (const auto& c : cases) {
    use_category_encoder(nullptr);
    const std::string before = category_of(c.said, c.language);
    EXPECT_EQ(before, "other") << c.said;
    use_category_encoder(encoder(), CategoryMode::both);
    EXPECT_EQ(category_of(c.said, c.language), c.category)
        << c.said << " (before: " << before << ")";
  }
  use_category_encoder(nullptr);
  EXPECT_EQ(category_of("Netflix 65 dirhams", "en"), "entertainment");
}
