// Reading items out of transcripts: amounts, currencies, categories, wallets, dates,
// debts, recurring payments and several items per sentence, in English and French,
// against the default categories and wallets a new user gets.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "reading/extract.hpp"

using namespace quibra::ai;

namespace {

// Relative dates in the cases are counted from this day, so moving it changes their expected
// values: "last Monday" is two days back, 2026-03-02, and "yesterday" is 2026-03-03.
constexpr const char* kToday = "2026-03-04";  // a Wednesday

// An empty language passes no choice to the reader, so a batch run without one can mix English,
// French and Spanish sentences.
Request user_request(const std::string& language = "") {
  Request r;
  r.language = language;
  // EUR is both the main currency and the first one offered. Cases that say no currency expect
  // EUR, so these two settings need to change together.
  r.main_currency = "EUR";
  r.currencies = {{"EUR", "€", "Euro", {"euro", "euros", "eur"}},
                  {"MAD", "DH", "Moroccan Dirham", {"dirham", "dirhams", "dh", "mad"}},
                  {"USD", "$", "US Dollar", {"dollar", "dollars", "usd", "bucks"}}};
  // Each category has an id, its display names and a description. The cases compare ids: a
  // correction that says "santé" must come back as "health", not as the display name.
  r.categories = {
      {"food", {"Alimentation", "Food & Dining"}, "Restaurants, cafes, takeaway and snacks"},
      {"groceries", {"Courses", "Groceries"}, "Supermarket and market shopping"},
      {"transport", {"Transport"}, "Taxi, fuel, public transport, parking"},
      {"housing",
       {"Logement et factures", "Housing & Bills"},
       "Rent, electricity, water, internet, phone"},
      {"shopping", {"Shopping"}, "Clothes, electronics and other purchases"},
      {"health", {"Santé", "Health"}, "Pharmacy, doctor, insurance"},
      {"entertainment", {"Loisirs", "Entertainment"}, "Cinema, streaming, games, outings"},
      {"other", {"Other"}, "Anything that fits no other category"}};
  // Wallets have no separate id, so the name itself, capital included, is what an item is expected
  // to carry.
  r.wallets = {{"Personal", "Everyday personal spending"},
               {"Business", "Work and business expenses"}};
  return r;
}

// Only the fields a case names are compared.
struct Want {
  // Cases fill these fields by position, so their order is part of the test data. Most are
  // strings, and a field inserted in the middle would shift later values into the wrong place
  // without a compile error.
  double amount;
  std::string currency;
  std::string category = "";
  std::string date = "";
  std::string wallet = "";
  std::string merchant = "";
  std::string item = "";
  bool is_debt = false;
  std::string due_date = "";
  std::string frequency = "";  // set: a recurring payment of this period
  std::string direction = "";  // set: a debt this way
};

// Some empty fields in a Want mean "not checked" and others are still compared. Category, wallet,
// merchant, item and direction are skipped when empty; date, debt flag, due date and recurrence
// are not.
void expect_items(const std::vector<Item>& got, const std::vector<Want>& want,
                  const std::string& said) {
  // The sizes must agree before got[i] is read below. A fatal assertion returns from this helper
  // only, so run() still goes on to its next sentence.
  ASSERT_EQ(got.size(), want.size()) << said;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const Item& g = got[i];
    const Want& w = want[i];
    SCOPED_TRACE(said + " / item " + std::to_string(i + 1));
    // Amounts can be put together from parts, as 3 and 40 hundredths for 3.40, so the comparison
    // allows the last-digit rounding of doubles.
    EXPECT_DOUBLE_EQ(g.amount, w.amount);
    EXPECT_EQ(g.currency, w.currency);
    if (!w.category.empty()) {
      EXPECT_EQ(g.category, w.category);
    }
    // An empty date stands for today. A case about something else therefore also fails if part of
    // its sentence is taken for a date, such as the 12 in "laptop 12 500 dirhams".
    EXPECT_EQ(g.date, w.date.empty() ? kToday : w.date);
    if (!w.wallet.empty()) {
      EXPECT_EQ(g.wallet, w.wallet);
    }
    if (!w.merchant.empty()) {
      EXPECT_EQ(g.merchant, w.merchant);
    }
    if (!w.item.empty()) {
      EXPECT_EQ(g.item, w.item);
    }
    // Both debt fields are compared for plain expenses too, where the defaults require no debt and
    // an empty due date.
    EXPECT_EQ(g.is_debt, w.is_debt);
    EXPECT_EQ(g.due_date, w.due_date);
    if (!w.direction.empty()) {
      EXPECT_EQ(g.direction, w.direction);
    }
    // The recurring flag has no field of its own in Want: naming a frequency expects it set, and
    // leaving the frequency empty expects it clear.
    EXPECT_EQ(g.is_recurring, !w.frequency.empty());
    if (!w.frequency.empty()) {
      EXPECT_EQ(g.frequency, w.frequency);
    }
    EXPECT_FALSE(g.item.empty());
  }
}

// An empty want list is a real expectation: the sentence must give no item at all.
struct Case {
  std::string said;
  std::vector<Want> want;
};

// One language applies to the whole batch, and each sentence gets a fresh request. The sentence
// itself is passed along as the failure message, since the cases have no names.
void run(const std::vector<Case>& cases, const std::string& language = "") {
  for (const auto& c : cases)
    expect_items(extract_items(c.said, user_request(language), kToday), c.want, c.said);
}

// The comma has two readings here: "12,50" is a decimal, 12.5, while "1,500" with three digits
// after it is 1500. French compounds add up in steps, so quatre-vingt-dix-neuf is 4 x 20 + 10 + 9
// = 99.
TEST(Extract, AmountsInDigitsAndWords) {
  run({
      {"Coffee 12.50 euros", {{12.5, "EUR", "food"}}},
      {"Café 12,50 euros", {{12.5, "EUR", "food"}}},
      {"Groceries two hundred forty dirhams", {{240, "MAD", "groceries"}}},
      {"Groceries two hundred and forty dirhams", {{240, "MAD", "groceries"}}},
      {"rent one thousand two hundred dollars", {{1200, "USD", "housing"}}},
      {"a hundred bucks for shoes", {{100, "USD", "shopping"}}},
      {"lunch twelve point five euros", {{12.5, "EUR", "food"}}},
      {"taxi 1,500 dirhams", {{1500, "MAD", "transport"}}},
      {"Courses deux cent quarante dirhams", {{240, "MAD", "groceries"}}},
      {"loyer quatre-vingt-dix-neuf euros", {{99, "EUR", "housing"}}},
      {"taxi soixante-quinze dirhams", {{75, "MAD", "transport"}}},
      {"pharmacie vingt et un euros", {{21, "EUR", "health"}}},
      {"cinéma mille deux cents dirhams", {{1200, "MAD", "entertainment"}}},
  });
}

// Most of these rows leave the category empty, so only amount, currency, today's date and the
// absence of debt or recurrence are checked for them.
TEST(Extract, CurrenciesByCodeSymbolAndSpokenForm) {
  run({
      {"Taxi 35 MAD", {{35, "MAD"}}},
      {"Taxi $35", {{35, "USD"}}},
      {"Taxi 35€", {{35, "EUR"}}},
      {"Taxi 35 DH", {{35, "MAD"}}},
      {"Taxi thirty five moroccan dirhams", {{35, "MAD"}}},
      {"Taxi 35", {{35, "EUR"}}},  // none said: the first offered currency
      {"Un taxi à trente-cinq euros", {{35, "EUR", "transport"}}},
  });
}

// The expected description is what remains once the other fields are taken out: "Taxi to work this
// morning, 35 dirhams, transport" leaves "Taxi to work", without the time, price or category word.
TEST(Extract, CategoriesWalletsAndMerchants) {
  run({
      {"Groceries at Carrefour, 240 dirhams, from my personal wallet",
       {{240, "MAD", "groceries", "", "Personal", "Carrefour", "Groceries"}}},
      {"Taxi to work this morning, 35 dirhams, transport",
       {{35, "MAD", "transport", "", "", "", "Taxi to work"}}},
      {"Dinner with friends yesterday, 180 dirhams at the restaurant",
       {{180, "MAD", "food", "2026-03-03", "", "", "Dinner with friends"}}},
      {"Printer ink 60 euros with the business card",
       {{60, "EUR", "", "", "Business", "", "Printer ink"}}},
      {"Electricity bill 300 dirhams", {{300, "MAD", "housing"}}},
      {"Netflix 15 dollars", {{15, "USD", "entertainment"}}},
      {"Something odd 15 dollars", {{15, "USD", "other"}}},
      {"Médicaments à la pharmacie, 80 dirhams", {{80, "MAD", "health"}}},
      {"Courses chez Marjane 300 dirhams avec mon portefeuille personal",
       {{300, "MAD", "groceries", "", "Personal", "Marjane"}}},
      // French "thé" folds to "the", which in English is no drink.
      {"The new shoes 450 dirhams", {{450, "MAD", "shopping"}}},
      {"Un thé, 15 dirhams", {{15, "MAD", "food"}}},
  });
}

// An expense lies in the past, so a day without a year or week is looked up backwards. From
// Wednesday 4 March, "on Friday" is 27 February and "the 15th of December" falls in 2025. "Last
// Wednesday" is a full week back, 25 February, not today.
TEST(Extract, DatesAgainstAFixedDay) {
  run({
      {"Coffee 3 euros today", {{3, "EUR", "", "2026-03-04"}}},
      {"Coffee 3 euros yesterday", {{3, "EUR", "", "2026-03-03"}}},
      {"Coffee 3 euros this morning", {{3, "EUR", "", "2026-03-04"}}},
      {"Coffee 3 euros last Monday", {{3, "EUR", "", "2026-03-02"}}},
      {"Coffee 3 euros on Friday", {{3, "EUR", "", "2026-02-27"}}},
      {"Coffee 3 euros last Wednesday", {{3, "EUR", "", "2026-02-25"}}},
      {"Coffee 3 euros on March 1st", {{3, "EUR", "", "2026-03-01"}}},
      {"Coffee 3 euros on the 15th of December", {{3, "EUR", "", "2025-12-15"}}},
      {"Coffee 3 euros 2 days ago", {{3, "EUR", "", "2026-03-02"}}},
      {"Coffee 3 euros on 2026-01-31", {{3, "EUR", "", "2026-01-31"}}},
      {"Café 3 euros hier", {{3, "EUR", "", "2026-03-03"}}},
      {"Café 3 euros avant-hier", {{3, "EUR", "", "2026-03-02"}}},
      {"Café 3 euros lundi dernier", {{3, "EUR", "", "2026-03-02"}}},
      {"Café 3 euros le 3 février", {{3, "EUR", "", "2026-02-03"}}},
      {"Café 3 euros ce matin", {{3, "EUR", "", "2026-03-04"}}},
  });
}

// Due dates look forward where expense dates look back: "due on Friday" gives 2026-03-06, while
// coffee bought "on Friday" gives 2026-02-27.
TEST(Extract, Debts) {
  // Fields are set by name because the direction sits last in Want, behind several that a debt
  // case leaves empty.
  auto debt = [](double amount, const char* currency, const char* person, const char* direction,
                 const char* due = "") {
    Want w{amount, currency};
    w.is_debt = true;
    // The person of a debt is carried in the merchant field. In the loan row the name is empty,
    // which expect_items skips, so that row checks the "unspecified" direction but not the person.
    w.merchant = person;
    w.due_date = due;
    w.direction = direction;
    return w;
  };
  const char* by_me = "owed_by_me";
  const char* to_me = "owed_to_me";
  run({
      {"I owe Sam 50", {debt(50, "EUR", "Sam", by_me)}},
      {"lent Karim 200 dirhams", {debt(200, "MAD", "Karim", to_me)}},
      {"I owe Sam 50 euros due on Friday", {debt(50, "EUR", "Sam", by_me, "2026-03-06")}},
      {"Sara owes me 30 dollars", {debt(30, "USD", "Sara", to_me)}},
      {"borrowed 100 euros from Leila", {debt(100, "EUR", "Leila", by_me)}},
      {"a loan of 80 euros", {debt(80, "EUR", "", "unspecified")}},
      {"Je dois 100 euros à Karim avant lundi", {debt(100, "EUR", "Karim", by_me, "2026-03-09")}},
      {"Karim me doit 60 euros", {debt(60, "EUR", "Karim", to_me)}},
      {"Le debo 40 euros a Omar", {debt(40, "EUR", "Omar", by_me)}},
  });
}

TEST(Extract, RecurringPayments) {
  // Setting the frequency is enough, since expect_items derives the recurring flag from it. The
  // Spotify row shows the default: "recurring" with no period said counts as monthly.
  auto recurring = [](double amount, const char* currency, const char* frequency) {
    Want w{amount, currency};
    w.frequency = frequency;
    return w;
  };
  run({
      {"Internet subscription, 250 dirhams, recurring every month",
       {recurring(250, "MAD", "monthly")}},
      {"Gym 40 euros weekly", {recurring(40, "EUR", "weekly")}},
      {"Insurance 600 dollars each year", {recurring(600, "USD", "yearly")}},
      {"Water bill 90 dirhams every quarter", {recurring(90, "MAD", "quarterly")}},
      {"Loyer 900 euros tous les mois", {recurring(900, "EUR", "monthly")}},
      {"Netflix 15 euros chaque semaine", {recurring(15, "EUR", "weekly")}},
      {"Spotify 10 euros recurring", {recurring(10, "EUR", "monthly")}},
  });
}

// What is said once can hold for both items. "Yesterday" dates the lunch and the cinema, and in
// "Coffee 12 and taxi 35 dollars" the 12 takes USD from the later price instead of falling back to
// EUR. An "and" alone does not split: bread and milk share one price and stay one item.
TEST(Extract, SeveralItemsInOneSentence) {
  run({
      {"Coffee 12 dirhams and taxi 35 dirhams",
       {{12, "MAD", "food", "", "", "", "Coffee"}, {35, "MAD", "transport", "", "", "", "Taxi"}}},
      {"Bread and milk for 20 dirhams", {{20, "MAD", "groceries", "", "", "", "Bread and milk"}}},
      {"Yesterday lunch 80 dirhams and cinema 60 dirhams",
       {{80, "MAD", "food", "2026-03-03"}, {60, "MAD", "entertainment", "2026-03-03"}}},
      {"Coffee 12 and taxi 35 dollars", {{12, "USD", "food"}, {35, "USD", "transport"}}},
      {"Déjeuner 80 dirhams et taxi 30 dirhams", {{80, "MAD", "food"}, {30, "MAD", "transport"}}},
  });
}

// What the recogniser answers: words only, no commas, sometimes without the "and".
TEST(Extract, SeveralItemsHeardWithoutPunctuation) {
  // With no comma or "and" to go by, a finished price has to end one item and let the next begin.
  // The wallet named at the very end still applies to both the taxi and the coffee.
  run({
      {"pizza sixteen euros drinks nine euros",
       {{16, "EUR", "food", "", "", "", "Pizza"}, {9, "EUR", "food", "", "", "", "Drinks"}}},
      {"taxi fifty dirhams coffee twenty dirhams from my business wallet",
       {{50, "MAD", "transport", "", "Business"}, {20, "MAD", "food", "", "Business"}}},
      {"pizza sixteen euros and drinks the nine euros", {{16, "EUR", "food"}, {9, "EUR", "food"}}},
      {"groceries seventy five moroccan dirhams bread ten dollars",
       {{75, "MAD", "groceries"}, {10, "USD", "groceries"}}},
      // One price stays one item, whatever follows it.
      {"rent three thousand dirhams at home", {{3000, "MAD", "housing"}}},
      {"coffee fifteen dirhams", {{15, "MAD", "food", "", "", "", "Coffee"}}},
  });
}

TEST(Extract, TheNumberBeforeACurrencyIsAnAmountNotADay) {
  // "The nine" has the shape of a spoken day, like "the 15th". The last row holds both kinds in
  // one sentence, where 3 must become the amount and 15 the day.
  run({
      {"coffee the nine euros", {{9, "EUR", "food"}}},
      {"lunch the twelve dirhams", {{12, "MAD", "food"}}},
      {"Coffee 3 euros on the 15th of December", {{3, "EUR", "", "2025-12-15"}}},
  });
}

// Times, numbered things and phone numbers are never prices, unless a currency stands by them.
TEST(Extract, OnlyPricesAreAmounts) {
  // The mixed rows matter most here: "platform 9 ticket 9 euros" holds the same number twice, and
  // only the one beside the currency may become an amount.
  run({
      {"breakfast at 9 am 40 dirhams", {{40, "MAD", "food"}}},
      {"meeting at 10", {}},
      {"seat 23 on the train, 120 dirhams", {{120, "MAD", "transport"}}},
      {"line 7", {}},
      {"his number is 07 11 22 33 44", {}},
      {"call 0612345678", {}},
      {"number 612 345 678", {}},
      {"platform 9 ticket 9 euros", {{9, "EUR", "transport"}}},
      {"coffee at 3 euros", {{3, "EUR", "food"}}},
  });
  // The language is passed explicitly from here on, so the time words of that language apply: in
  // "taxi à 20 heures 60 dirhams" the 20 is an hour and the 60 a price.
  run({{"rendez-vous vers 18 heures", {}}, {"taxi à 20 heures 60 dirhams", {{60, "MAD"}}}}, "fr");
  run({{"quedamos a las 7", {}}, {"vuelo 450 a Madrid 90 euros", {{90, "EUR"}}}}, "es");
  run({{"موعد الساعة ٩", {}}, {"غرفة ٢٢، ١٠٠ درهم", {{100, "MAD"}}}}, "ar");
}

TEST(Extract, EverySpokenFormOfAPrice) {
  // A small number after a whole one is read as hundredths, so "3 forty" is 3 + 40/100 = 3.40. "12
  // 500" is digit grouping instead, giving 12500. Both separator styles occur too: "1.250,00" and
  // "1,250.00" are each 1250.
  run({
      {"juice for 3 forty", {{3.4, "EUR", "food"}}},
      {"taxi seven and a half dirhams", {{7.5, "MAD", "transport"}}},
      {"laptop 12 500 dirhams", {{12500, "MAD", "shopping"}}},
      {"rent €1.250,00", {{1250, "EUR", "housing"}}},
      {"phone 1,250.00 dollars", {{1250, "USD"}}},
      {"MAD 30 taxi", {{30, "MAD", "transport"}}},
      {"30dh taxi", {{30, "MAD", "transport"}}},
  });
  // The fraction can come after the currency, as in "douze euros et demi", so reading must not
  // stop at the currency word. "2.500" has three digits after its point and is therefore 2500, not
  // 2.5.
  run({{"un thé deux cinquante", {{2.5, "EUR", "food"}}},
       {"taxi douze euros et demi", {{12.5, "EUR", "transport"}}},
       {"loyer 2.500 euros", {{2500, "EUR", "housing"}}}},
      "fr");
  run({{"un café uno con veinte", {{1.2, "EUR", "food"}}},
       {"gasolina cuarenta y medio", {{40.5, "EUR", "transport"}}}},
      "es");
  run({{"قهوة عشرة دراهم ونصف", {{10.5, "MAD", "food"}}}}, "ar");
}

// Each language read has its own numbers; a language without a lexicon is never read by
// another's rules.
TEST(Extract, GermanPortugueseAndItalianAreReadByTheirOwnRules) {
  // German writes a number as one word with the units first: dreiundvierzig is 3 + 40 = 43. The
  // word has to be taken apart before it can be valued, and a region suffix such as "de-DE" must
  // still select German.
  run({{"Taxi dreiundvierzig Euro", {{43, "EUR", "transport"}}},
       {"Pizza zweieinhalb Euro", {{2.5, "EUR", "food"}}},
       {"Miete siebenhundertfünfzig Euro jeden Monat",
        {{750, "EUR", "housing", "", "", "", "", false, "", "monthly"}}},
       {"Termin um 9 Uhr", {}}},
      "de-DE");
  run({{"táxi trinta e cinco euros", {{35, "EUR", "transport"}}},
       {"almoço doze e cinquenta", {{12.5, "EUR", "food"}}},
       {"devo 20 euros à Ana", {{20, "EUR", "", "", "", "Ana", "", true, "", "", "owed_by_me"}}}},
      "pt-BR");
  // In "ventotto euro e cinquanta" the cents follow the currency, so 28 + 50/100 gives 28.5 and
  // not a second item of 50.
  run({{"taxi trentacinque euro", {{35, "EUR", "transport"}}},
       {"cena ventotto euro e cinquanta", {{28.5, "EUR", "food"}}},
       {"affitto milleduecento euro", {{1200, "EUR", "housing"}}}},
      "it");
  // The sentence holds a plain "5 euro" that other rules could read, yet it must throw. An empty
  // list would look the same as a sentence with no price in it.
  for (const char* code : {"nl", "nl-NL", "sv"})
    EXPECT_THROW(extract_items("koffie 5 euro", user_request(code), kToday), LanguageNotRead)
        << code;
}

// "I owe her", "je lui dois", "Juan me debe" with no name: the person is left empty, never
// a pronoun.
TEST(Extract, APronounIsNeverTheDebtsPerson) {
  // These cases have their own loop because expect_items skips an empty merchant, and here the
  // empty merchant is the very thing to check.
  const std::pair<const char*, const char*> cases[] = {
      {"I owe her 50 dirhams", "en"},  {"she owes me 20 euros", "en"},
      {"je lui dois 30 euros", "fr"},  {"il me doit 10 euros", "fr"},
      {"ella me debe 15 euros", "es"}, {"ich schulde ihm 40 Euro", "de"},
      {"ele me deve 25 euros", "pt"},  {"lei mi deve 12 euro", "it"},
  };
  for (const auto& [said, language] : cases) {
    auto got = extract_items(said, user_request(language), kToday);
    // This assertion is fatal because got[0] is read next. It ends the whole test, so the cases
    // after a failing one are not run.
    ASSERT_EQ(got.size(), 1u) << said;
    EXPECT_TRUE(got[0].is_debt) << said;
    EXPECT_EQ(got[0].merchant, "") << said;
    // Leaving out the name must not lose the direction, since the pronoun still shows who owes
    // whom.
    EXPECT_NE(got[0].direction, "unspecified") << said;
  }
}

// A subscription is to something: what it is to names the category.
TEST(Extract, AStreamingSubscriptionIsEntertainmentAndInternetIsABill) {
  // The word "subscription" alone cannot decide the category: with Netflix it is entertainment,
  // with internet it is housing. None of the rows expects a recurring payment, because no period
  // or repetition is said.
  run({{"Netflix subscription 65 dirhams", {{65, "MAD", "entertainment"}}},
       {"YouTube premium subscription 70 dirhams", {{70, "MAD", "entertainment"}}},
       {"internet subscription 250 dirhams", {{250, "MAD", "housing"}}}});
  run({{"abonnement Disney 90 dirhams", {{90, "MAD", "entertainment"}}}}, "fr");
  run({{"suscripción de Netflix 65 dírhams", {{65, "MAD", "entertainment"}}}}, "es");
  run({{"اشتراك نتفليكس ٦٥ درهم", {{65, "MAD", "entertainment"}}}}, "ar");
}

// Words and digit groups that only look like numbers give nothing, whatever their length.
TEST(Extract, HostileNumbersGiveNoItem) {
  // Each string grows one pattern: 400 groups of zeros, which as a single number would go past the
  // range of a double, one German word of 3000 joined numerals, and a long run of the Italian
  // "and".
  std::string groups = "taxi 1", joined = "taxi ", ands = "cena ";
  for (int i = 0; i < 400; ++i) groups += " 000";
  for (int i = 0; i < 3000; ++i) joined += "zwei", ands += "e";
  const std::pair<std::string, std::string> cases[] = {
      {groups + " dirhams", "en"}, {joined + " euro", "de"}, {ands + " euro", "it"}};
  for (const auto& [said, language] : cases) {
    std::vector<Item> got;
    EXPECT_NO_THROW(got = extract_items(said, user_request(language), kToday)) << said.size();
    // An empty result passes, and so does a bounded amount. Infinity from an overflow would fail
    // this limit.
    for (const auto& it : got) EXPECT_LE(it.amount, 1e12) << said.size();
    // Corrections take the same free text, so they get the same strings, here with no current
    // items to work on.
    EXPECT_NO_THROW(apply_correction(said, user_request(language), kToday));
  }
  EXPECT_TRUE(extract_items(joined + " euro", user_request("de"), kToday).empty());
}

TEST(Extract, NothingToReadGivesNoItem) {
  for (const char* said : {"", "hello there", "I went to the market", "uh"})
    EXPECT_TRUE(extract_items(said, user_request(), kToday).empty()) << said;
}

TEST(Extract, HostileTextIsReadWithoutFailing) {
  // The inputs cover a day and an amount too large for a 64-bit integer, a date with month and day
  // 99, bytes that are not valid UTF-8, and separators with no number to join. Only the absence of
  // an exception is checked, not what is read.
  for (const char* said : {"coffee 12 euros on the 99999999999999999999th of march",
                           "taxi 100000000000000000000000000000 dirhams", "9999-99-99 12 euros",
                           "\xff\xfe\xc3 12 \xc3", "12,50,,.. €€ $ point virgule et and"}) {
    EXPECT_NO_THROW(extract_items(said, user_request(), kToday)) << said;
    EXPECT_NO_THROW(apply_correction(said, user_request(), kToday)) << said;
  }
}

TEST(Extract, UserMappingsRewriteWholeWordsOnly) {
  // A source may be several words, and case is ignored, so "TAXY" matches "Taxy". The "dirham"
  // rule must leave "dirhams" alone, or "35 dirhams" would gain a second s.
  std::vector<Replacement> maps = {
      {"car four", "Carrefour"}, {"dirham", "dirhams"}, {"Taxy", "taxi"}};
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"groceries at car four 240 dirham", "groceries at Carrefour 240 dirhams"},
      {"TAXY 35 dirhams", "taxi 35 dirhams"},
      {"scarfour 12", "scarfour 12"},
  };
  for (const auto& c : cases) EXPECT_EQ(apply_replacements(c.in, maps), c.out);
}

// A language in the request wins over the words, so French text sent as "en" stays "en", and
// "fr-FR" is cut to "fr". The words decide only when the request names none.
TEST(Extract, LanguageFromTheRequestOrTheWords) {
  EXPECT_EQ(language_of("fr-FR", "taxi 35"), "fr");
  EXPECT_EQ(language_of("en", "j'ai payé"), "en");
  EXPECT_EQ(language_of("", "j'ai payé le taxi hier"), "fr");
  EXPECT_EQ(language_of("", "I paid for the taxi yesterday"), "en");
}

// Corrections work on the items under review and answer the whole list.
Request with_items(std::vector<Item> items, const std::string& language = "") {
  // The items are taken by value and moved into the request, so a caller's list stays unchanged
  // and can be compared with the result afterwards.
  Request r = user_request(language);
  r.is_correction = true;
  r.current_items = std::move(items);
  return r;
}

// Wallet and date start as Personal and today, so a correction to Business or to yesterday gives a
// visible change.
Item item(double amount, const char* currency, const char* what, const char* category) {
  Item it;
  it.amount = amount;
  it.currency = currency;
  it.item = what;
  it.category = category;
  it.wallet = "Personal";
  it.date = kToday;
  return it;
}

TEST(Correct, ChangesTheNamedFieldOfTheRightItem) {
  // The order counts: index 0 is the taxi and index 1 the coffee, and the cases refer to them by
  // position ("the second one") as well as by name.
  const std::vector<Item> two = {item(35, "MAD", "Taxi to work", "transport"),
                                 item(12, "MAD", "Coffee", "food")};
  // Each row carries its own check, since a correction may touch one field or two: "it was 40
  // euros" has to change the amount and also turn MAD into EUR.
  struct {
    std::vector<Item> before;
    const char* said;
    std::size_t index;
    std::function<void(const Item&)> check;
  } cases[] = {
      {{two[0]}, "no, it was 45", 0, [](const Item& i) { EXPECT_EQ(i.amount, 45); }},
      {{two[0]}, "non, c'était quarante-cinq", 0, [](const Item& i) { EXPECT_EQ(i.amount, 45); }},
      {{two[0]},
       "it was 40 euros",
       0,
       [](const Item& i) {
         EXPECT_EQ(i.amount, 40);
         EXPECT_EQ(i.currency, "EUR");
       }},
      {two, "the second one was 15", 1, [](const Item& i) { EXPECT_EQ(i.amount, 15); }},
      {two, "the taxi was 50 dirhams", 0, [](const Item& i) { EXPECT_EQ(i.amount, 50); }},
      {{two[1]},
       "change the category to transport",
       0,
       [](const Item& i) { EXPECT_EQ(i.category, "transport"); }},
      {{two[1]},
       "change la catégorie en santé",
       0,
       [](const Item& i) { EXPECT_EQ(i.category, "health"); }},
      {{two[1]},
       "put it in the business wallet",
       0,
       [](const Item& i) { EXPECT_EQ(i.wallet, "Business"); }},
      {{two[1]}, "it was yesterday", 0, [](const Item& i) { EXPECT_EQ(i.date, "2026-03-03"); }},
      {{two[1]},
       "make it monthly",
       0,
       [](const Item& i) {
         EXPECT_TRUE(i.is_recurring);
         EXPECT_EQ(i.frequency, "monthly");
       }},
      {{two[1]},
       "change the description to espresso",
       0,
       [](const Item& i) { EXPECT_EQ(i.item, "Espresso"); }},
  };
  for (auto& c : cases) {
    auto after = apply_correction(c.said, with_items(c.before), kToday);
    // A correction of a field may neither add nor drop items. The size is asserted first because
    // after[c.index] is read next.
    ASSERT_EQ(after.size(), c.before.size()) << c.said;
    SCOPED_TRACE(c.said);
    c.check(after[c.index]);
    // The remaining items are compared by amount only, which shows when a new price lands on the
    // wrong item.
    for (std::size_t i = 0; i < after.size(); ++i)
      if (i != c.index) {
        EXPECT_EQ(after[i].amount, c.before[i].amount) << "untouched item changed";
      }
  }
}

TEST(Correct, RemovesAndAddsItems) {
  // Three items let first, second and last each mean a different one, so a removal by position
  // cannot pass by chance.
  const std::vector<Item> three = {item(35, "MAD", "Taxi", "transport"),
                                   item(12, "MAD", "Coffee", "food"),
                                   item(60, "MAD", "Cinema", "entertainment")};
  struct {
    const char* said;
    std::vector<std::string> left;
  } cases[] = {
      {"remove the second one", {"Taxi", "Cinema"}},
      {"supprime le premier", {"Coffee", "Cinema"}},
      {"delete the last one", {"Taxi", "Coffee"}},
      {"remove the coffee", {"Taxi", "Cinema"}},
      {"add a sandwich for 25 dirhams", {"Taxi", "Coffee", "Cinema", "Sandwich"}},
  };
  for (const auto& c : cases) {
    auto after = apply_correction(c.said, with_items(three), kToday);
    // Comparing the full list of names checks count and order together: the remaining items keep
    // their places and an added one goes to the end.
    std::vector<std::string> names;
    for (const auto& i : after) names.push_back(i.item);
    EXPECT_EQ(names, c.left) << c.said;
  }
}

}  // namespace
