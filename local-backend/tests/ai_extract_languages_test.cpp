// One table per language of transcripts and the items they must give: number words and
// digits, cents after the currency, currencies' spoken forms, dates, recurrence, debts,
// self-corrections and several items per sentence. A right amount or no item, never another.
#include <gtest/gtest.h>

#include "ai_transcripts.hpp"
#include "reading/extract.hpp"

using namespace quibra::ai;
namespace t = quibra::ai::transcripts;

namespace {

std::string describe(const Item& i) {
  return std::to_string(i.amount) + " " + i.currency + " " + i.category + " " + i.date +
         (i.is_recurring ? " every " + i.frequency : "") +
         (i.is_debt ? " debt " + i.merchant + " due " + i.due_date : "") + " \"" + i.item + "\"";
}

void check_table(const std::vector<t::Transcript>& table, const std::string& language,
                 bool language_given) {
  for (const auto& c : table) {
    auto got = extract_items(c.said, t::user_request(language_given ? language : ""), t::kToday);
    std::string seen;
    for (const auto& g : got) seen += "\n  " + describe(g);
    SCOPED_TRACE(c.said + " ->" + seen);
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(t::matches(got[i], c.want[i])) << i;
  }
}

// The language given by the request, then found from the words alone.
TEST(ExtractLanguages, EachTableReadsRightWithTheLanguageGiven) {
  for (const auto& table : t::tables()) {
    SCOPED_TRACE(table.language);
    check_table(table.cases, table.language, true);
  }
}

TEST(ExtractLanguages, EachTableReadsRightWithTheLanguageDetected) {
  for (const auto& table : t::tables()) {
    SCOPED_TRACE(table.language);
    check_table(table.cases, table.language, false);
  }
}

TEST(ExtractLanguages, DetectsTheLanguageOfEachTable) {
  for (const auto& table : t::tables())
    for (const auto& c : table.cases) {
      if (c.want.empty()) continue;  // "Un café" could be either
      EXPECT_EQ(detect_language(c.said), table.language) << c.said;
    }
}

// The mistakes a reader of one language makes on another's words: "cents" is a hundred in
// French and a hundredth in English; "un"/"una" are articles.
TEST(ExtractLanguages, WordsThatMeanOtherThingsElsewhere) {
  struct {
    const char* said;
    const char* language;
    std::vector<double> amounts;
  } cases[] = {
      {"eighty-four euros and fifty cents", "en", {84.5}},
      {"quatre cents euros", "fr", {400}},
      {"un café cinq euros", "fr", {5}},
      {"una cerveza tres euros", "es", {3}},
      {"one dollar for a candy", "en", {1}},
      {"un euro", "fr", {1}},
      {"a coffee and a tea", "en", {}},
      {"sesenta euros", "es", {60}},
      {"35 درهم", "ar", {35}},
      {"خمسة وأربعون دولارا", "ar", {45}},
      {"ثلاثمائة وخمسة وعشرون درهم", "ar", {325}},
      {"٢٬٥٠٠ درهم", "ar", {2500}},
      {"veintidós euros", "es", {22}},
      {"mil doscientos cincuenta euros", "es", {1250}},
      {"soixante-dix-sept euros", "fr", {77}},
      {"deux mille trois cents dirhams", "fr", {2300}},
  };
  for (const auto& c : cases) {
    auto got = extract_items(c.said, t::user_request(c.language), t::kToday);
    std::vector<double> amounts;
    for (const auto& g : got) amounts.push_back(g.amount);
    EXPECT_EQ(amounts, c.amounts) << c.said;
  }
}

// A currency spoken in any language is that currency, whichever language the sentence is in;
// one the user has no entry for is still the one said, never the first offered.
TEST(ExtractLanguages, SpokenCurrencyFormsInEveryLanguage) {
  struct {
    const char* said;
    const char* currency;
  } cases[] = {
      {"taxi 35 dírhams", "MAD"}, {"cena 40 dólares", "USD"},  {"قهوة ٢٠ دراهم", "MAD"},
      {"تاكسي ١٠ يورو", "EUR"},   {"hotel 200 riyals", "SAR"}, {"غداء ٥٠ ريال", "SAR"},
      {"taxi 30 dollars", "USD"}, {"lunch 12 pounds", "GBP"},  {"تذكرة ٣٠ دولار", "USD"},
  };
  for (const auto& c : cases) {
    auto got = extract_items(c.said, t::user_request(), t::kToday);
    ASSERT_EQ(got.size(), 1u) << c.said;
    EXPECT_EQ(got[0].currency, c.currency) << c.said;
  }
}

// A category the user named in their own language is found by its name.
TEST(ExtractLanguages, CategoriesByTheUsersOwnNames) {
  Request r = t::user_request("es");
  r.categories.push_back({"pets", {"Mascotas"}, ""});
  auto got = extract_items("mascotas treinta euros", r, t::kToday);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].category, "pets");
  r.language = "ar";
  r.categories.push_back({"kids", {"الأطفال"}, ""});
  got = extract_items("أطفال ٥٠ درهم", r, t::kToday);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].category, "kids");
}

// A description in Arabic keeps its letters as said, joined letters and all.
TEST(ExtractLanguages, ArabicDescriptionsKeepTheirLetters) {
  auto got = extract_items("قهوة ١٢ درهم وشاي ٨ دراهم", t::user_request("ar"), t::kToday);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].item, "قهوة");
  EXPECT_EQ(got[1].item, "شاي");
}

}  // namespace

namespace {

// Hostile and huge transcripts: no failure, and still no amount that was not said.
TEST(ExtractLanguages, HostileAndHugeTranscripts) {
  struct {
    std::string said;
    std::size_t items;
  } cases[] = {
      {"9999999999999999999999999999999999999999 euros", 0},
      {"١٢٣٤٥٦٧٨٩٠١٢٣٤٥٦٧٨٩ درهم", 0},
      {"و و ب ل ف وو بب", 0},
      {"٫٫٫ ٬٬ ، ؛ ؟", 0},
      {"no wait no wait sorry", 0},
      {"لا لا لا", 0},
      {"no wait, taxi 30 euros", 1},  // nothing said before to take back
      {std::string(5000, 'x') + " 12 euros", 1},
  };
  for (const auto& c : cases)
    for (const char* language : {"", "en", "fr", "es", "ar"}) {
      auto got = extract_items(c.said, t::user_request(language), t::kToday);
      EXPECT_EQ(got.size(), c.items) << c.said.substr(0, 60) << " / " << language;
    }
  std::string many;
  for (int i = 0; i < 500; ++i) many += "taxi 5 euros and coffee 3 euros. ";
  auto got = extract_items(many, t::user_request(), t::kToday);
  ASSERT_EQ(got.size(), 1000u);
  for (const auto& g : got) EXPECT_TRUE(g.amount == 5 || g.amount == 3);
}

}  // namespace

namespace {

// Spoken changes to the items under review, in each language.
TEST(ExtractLanguages, CorrectionsInEachLanguage) {
  Item taxi;
  taxi.amount = 35;
  taxi.currency = "MAD";
  taxi.item = "Taxi";
  taxi.category = "transport";
  taxi.date = t::kToday;
  Item coffee = taxi;
  coffee.amount = 12;
  coffee.item = "Café";
  coffee.category = "food";
  struct {
    const char* said;
    std::vector<std::pair<double, std::string>> after;  // amount and category, in order
  } cases[] = {
      {"le deuxième était vingt euros", {{35, "transport"}, {20, "food"}}},
      {"supprime le premier", {{12, "food"}}},
      {"el segundo fue quince", {{35, "transport"}, {15, "food"}}},
      {"borra el primero", {{12, "food"}}},
      {"cambia la categoría a salud", {{35, "transport"}, {12, "health"}}},
      {"añade un café de tres euros", {{35, "transport"}, {12, "food"}, {3, "food"}}},
      {"احذف الأول", {{12, "food"}}},
      {"الثاني كان ٢٠ درهم", {{35, "transport"}, {20, "food"}}},
      {"أضف شاي ١٠ دراهم", {{35, "transport"}, {12, "food"}, {10, "food"}}},
  };
  for (const auto& c : cases) {
    Request r = t::user_request();
    r.is_correction = true;
    r.current_items = {taxi, coffee};
    std::vector<std::pair<double, std::string>> got;
    for (const auto& i : apply_correction(c.said, r, t::kToday))
      got.push_back({i.amount, i.category});
    EXPECT_EQ(got, c.after) << c.said;
  }
}

}  // namespace
