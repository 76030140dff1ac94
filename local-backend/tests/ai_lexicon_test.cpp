// The lexicon files: what every language must hold for extraction to read it, and the
// file format itself.
#include <gtest/gtest.h>

#include "reading/lexicon.hpp"

using namespace quibra::ai;

namespace {

// A new language's file that forgets a kind would read no amount, or no date, without
// any error: each built-in lexicon is held to the full set.
TEST(Lexicon, EveryLanguageHoldsWhatExtractionReads) {
  // Without a minimum count, an empty list of lexicons would skip the loop below and pass.
  ASSERT_GE(all_lexicons().size(), 4u);
  for (const auto& lex : all_lexicons()) {
    SCOPED_TRACE(lex.code());
    // The argument is compared as exact text, so a number entry written "07" would not count as 7.
    auto has_argument = [&](const char* kind, const std::string& argument) {
      for (const auto& e : lex.entries(kind))
        if (e.argument == argument) return true;
      return false;
    };
    for (int n = 0; n <= 9; ++n) EXPECT_TRUE(has_argument("number", std::to_string(n))) << n;
    // The tens stop at 60 because a language may build the higher ones from smaller parts, as
    // French does with soixante-quinze, 60 + 15.
    for (int n : {10, 20, 30, 40, 50, 60})
      EXPECT_TRUE(has_argument("number", std::to_string(n))) << n;
    EXPECT_TRUE(has_argument("scale", "1000"));
    for (int d = 0; d <= 6; ++d) EXPECT_TRUE(has_argument("weekday", std::to_string(d))) << d;
    for (int m = 1; m <= 12; ++m) EXPECT_TRUE(has_argument("month", std::to_string(m))) << m;
    for (const char* f : {"weekly", "monthly", "quarterly", "yearly"})
      EXPECT_TRUE(has_argument("every", f)) << f;
    // The four kinds other than "debt" also need a text of their own, such as "debt-lent". Plain
    // "debt" is exempt here, as its text is looked up under "debt" further down.
    for (const char* k : {"owe", "lent", "borrowed", "owed_to_me", "debt"}) {
      EXPECT_TRUE(has_argument("debt", k)) << k;
      if (std::string(k) != "debt") {
        EXPECT_NE(lex.text("text", std::string("debt-") + k), "");
      }
    }
    for (const char* c : {"EUR", "USD", "MAD"}) {
      bool found = false;
      // One currency entry can list several codes, like "MAD AED", so the code is searched for
      // inside the argument instead of compared with it.
      for (const auto& e : lex.entries("currency"))
        if (e.argument.find(c) != std::string::npos) found = true;
      EXPECT_TRUE(found) << c;
    }
    for (const char* kind : {"day", "correction", "split", "filler", "concept", "concept-name"})
      EXPECT_FALSE(lex.entries(kind).empty()) << kind;
    EXPECT_NE(lex.text("text", "expense"), "");
    EXPECT_NE(lex.text("text", "debt"), "");
  }
}

TEST(Lexicon, FileFormat) {
  // The sample mixes good lines with awkward ones: a line without a colon must not spoil the
  // entries after it, and the empty pieces between the commas of "split" must give no entries,
  // leaving only "et".
  auto lex = Lexicon::parse("xx",
                            "# a comment line\n"
                            "number 80: quatre vingt, quatre-vingts  # trailing comment\n"
                            "currency MAD AED: درهم\n"
                            "text debt-lent: Prêt à {who}, remboursable\n"
                            "rule: units-before-tens\n"
                            "no colon here\n"
                            "split: ,  , et\n");
  const auto& numbers = lex.entries("number");
  ASSERT_EQ(numbers.size(), 2u);
  EXPECT_EQ(numbers[0].words, (std::vector<std::string>{"quatre", "vingt"}));
  EXPECT_EQ(numbers[1].words, (std::vector<std::string>{"quatre", "vingts"}));
  EXPECT_EQ(numbers[0].argument, "80");
  EXPECT_EQ(lex.entries("currency").at(0).argument, "MAD AED");
  // A text value is kept whole. Its comma belongs to the sentence, whereas in a "number" line a
  // comma separates alternatives.
  EXPECT_EQ(lex.text("text", "debt-lent"), "Prêt à {who}, remboursable");
  EXPECT_TRUE(lex.rule("units-before-tens"));
  EXPECT_FALSE(lex.rule("vigesimal"));
  EXPECT_EQ(lex.entries("split").size(), 1u);
  EXPECT_TRUE(lex.has("split", "et"));

  // Tokenizing has to fold case and split at the hyphen, so the two words match the second entry,
  // "quatre vingts", and the match length is 2, without "euros".
  std::vector<Token> said = tokenize("QUATRE-VINGTS euros");
  auto m = lex.match("number", said, 0);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->length, 2u);
  said[1].used = true;  // a word another step took is not matched again
  EXPECT_FALSE(lex.match("number", said, 0));
}

}  // namespace
