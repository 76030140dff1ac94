/*
 * Holds spoken sentences with the items a reader must get from them, the request they are read
 * against, and the two judgements passed on the result. A caller takes a language code and its
 * cases from `tables()`, builds a `Request` with `user_request()`, has each sentence read as of
 * `kToday`, then compares what came out through `matches()` and `invented()`. The expected dates
 * are written out by hand, so they hold for that one day only. The tables are built on first use
 * and live to the end of the program, which lets `Table` refer to them without copying.
 */
#pragma once
// Transcripts and the items they must give, one table per language, against a user whose
// categories are named in all four languages. Shared by the extraction tests and the
// accuracy benchmark. Today is Wednesday 2026-03-04.
#include <cmath>
#include <string>
#include <vector>

#include "ai/request.hpp"

namespace quibra::ai::transcripts {

// Each relative date in the tables was worked out from this day: "last Saturday" is 2026-02-28,
// "next Friday" 2026-03-06. Moving it means rewriting those dates in all four languages.
inline constexpr const char* kToday = "2026-03-04";

// The tables fill this by position, so the order of the fields matters: `{340, "MAD", "groceries",
// "2026-03-03"}` sets amount, currency, category and date. A new field belongs at the end, with a
// default.
struct Want {
  double amount;
  std::string currency;
  // `debt()` leaves this empty, so a debt is not judged on its category.
  std::string category = "";   // checked when set
  std::string date = "";       // empty: today
  // Empty is a demand too: `matches()` then refuses an item marked as recurring.
  std::string frequency = "";  // set: a recurring payment of this period
  bool is_debt = false;
  std::string person = "";  // a debt's other party, checked when set
  // Compared even when empty, so a due date that nobody said makes the item wrong.
  std::string due_date = "";
};

// A sentence without an amount, such as "a coffee", wants an empty list rather than an item of
// zero.
struct Transcript {
  std::string said;
  std::vector<Want> want;  // empty: nothing may be read from it
};

// `language` may stay empty when it is not known yet; the speech test sets it once the recording
// has been heard. The main currency decides a case such as "Fifty cents for parking", which names
// no currency and is wanted as 0.5 EUR.
inline Request user_request(const std::string& language = "") {
  Request r;
  r.language = language;
  r.main_currency = "EUR";
  // The spoken words cover English and a little more. Spanish "dírhams" and "dólares" and the
  // Arabic currency words are not among them, so those sentences ask for more than a lookup in
  // these lists.
  r.currencies = {{"EUR", "€", "Euro", {"euro", "euros", "eur"}},
                  {"MAD", "DH", "Moroccan Dirham", {"dirham", "dirhams", "dh", "mad"}},
                  {"USD", "$", "US Dollar", {"dollar", "dollars", "usd", "bucks"}}};
  // The first string is the id that `Want::category` is compared with. Where two languages share a
  // word it stands once, as "Transport" does for English and French, so a name's position does not
  // tell its language.
  r.categories = {
      {"food",
       {"Food & Dining", "Alimentation", "Comida", "طعام"},
       "Restaurants, cafes, takeaway and snacks"},
      {"groceries",
       {"Groceries", "Courses", "Supermercado", "بقالة"},
       "Supermarket and market shopping"},
      {"transport", {"Transport", "Transporte", "نقل"}, "Taxi, fuel, public transport, parking"},
      {"housing",
       {"Housing & Bills", "Logement et factures", "Vivienda y facturas", "سكن وفواتير"},
       "Rent, electricity, water, internet, phone"},
      {"shopping", {"Shopping", "Compras", "تسوق"}, "Clothes, electronics and other purchases"},
      {"health", {"Health", "Santé", "Salud", "صحة"}, "Pharmacy, doctor, insurance"},
      {"entertainment",
       {"Entertainment", "Loisirs", "Ocio", "ترفيه"},
       "Cinema, streaming, games, outings"},
      {"other", {"Other", "Autre", "Otros", "أخرى"}, "Anything that fits no other category"}};
  // No expectation names a wallet, and `matches()` does not look at the one chosen.
  r.wallets = {{"Personal", "Everyday personal spending"},
               {"Business", "Work and business expenses"}};
  return r;
}

inline Want debt(double amount, const char* currency, const char* person, const char* due = "") {
  Want w{amount, currency};
  w.is_debt = true;
  w.person = person;
  w.due_date = due;
  return w;
}

// The date stays empty, so a recurring payment is expected to be dated today. `period` is the
// reader's own word: "every three months" is wanted as "quarterly".
inline Want every(double amount, const char* currency, const char* category, const char* period) {
  Want w{amount, currency, category};
  w.frequency = period;
  return w;
}

// Whether an item read is the one wanted; a wrong amount is the worst fault of all.
inline bool matches(const Item& g, const Want& w) {
  // The tolerance only absorbs rounding of doubles: 12.99 against 12.98 still fails. The person of
  // a debt is looked for in the item's merchant, and an item without a text of its own never
  // matches.
  return std::fabs(g.amount - w.amount) < 0.001 && g.currency == w.currency &&
         (w.category.empty() || g.category == w.category) &&
         g.date == (w.date.empty() ? kToday : w.date) && g.is_debt == w.is_debt &&
         g.due_date == w.due_date && g.is_recurring == !w.frequency.empty() &&
         (w.frequency.empty() || g.frequency == w.frequency) &&
         (w.person.empty() || g.merchant == w.person) && !g.item.empty();
}

// An amount read that was never said.
inline bool invented(const Item& g, const std::vector<Want>& want) {
  // Only amounts count here: 15 USD read where 15 EUR was said fails `matches()` but is not
  // invented. With an empty `want`, whatever was read is invented.
  for (const auto& w : want)
    if (std::fabs(g.amount - w.amount) < 0.001) return false;
  return true;
}

inline const std::vector<Transcript>& english() {
  // A correction replaces the amount before it: "45 dirhams, no wait, 54 dirhams" lists 54 alone.
  // A day said once covers the whole sentence, so the coffee after "Groceries yesterday" is dated
  // 2026-03-03 as well.
  static const std::vector<Transcript> k = {
      {"Lunch eighty-four euros and fifty cents", {{84.5, "EUR", "food"}}},
      {"Pharmacy, 45 dirhams, no wait, 54 dirhams", {{54, "MAD", "health"}}},
      {"Coffee four dollars fifty", {{4.5, "USD", "food"}}},
      {"Netflix twelve ninety-nine dollars every month",
       {every(12.99, "USD", "entertainment", "monthly")}},
      {"Taxi seven dollars and fifty cents", {{7.5, "USD", "transport"}}},
      {"Rent two thousand five hundred dirhams every month",
       {every(2500, "MAD", "housing", "monthly")}},
      {"Groceries yesterday 340 dirhams and a coffee 15 dirhams",
       {{340, "MAD", "groceries", "2026-03-03"}, {15, "MAD", "food", "2026-03-03"}}},
      {"I lent Karim 200 dirhams", {debt(200, "MAD", "Karim")}},
      {"I owe Sarah 30 euros, due next Friday", {debt(30, "EUR", "Sarah", "2026-03-06")}},
      {"Cinema tickets 90 dirhams last Saturday", {{90, "MAD", "entertainment", "2026-02-28"}}},
      {"Uber 45 dirhams 3 days ago", {{45, "MAD", "transport", "2026-03-01"}}},
      {"Doctor 300 dirhams, sorry, 350 dirhams", {{350, "MAD", "health"}}},
      {"Fifty cents for parking", {{0.5, "EUR", "transport"}}},
      {"Water bill ninety dirhams every three months", {every(90, "MAD", "housing", "quarterly")}},
      {"Dinner one hundred and twenty euros on March 1st", {{120, "EUR", "food", "2026-03-01"}}},
      {"New shoes sixty-five dollars and a coffee three dollars",
       {{65, "USD", "shopping"}, {3, "USD", "food"}}},
      {"a coffee", {}},
      {"I spent nothing today", {}},
  };
  return k;
}

inline const std::vector<Transcript>& french() {
  // French numbers are sums and products that must be read as one: "quatre-vingt-dix-neuf" is 4 ×
  // 20 + 10 + 9 = 99, and "soixante et onze" is 60 + 11 = 71. "Avant vendredi" gives a due date
  // and leaves the debt itself dated today.
  static const std::vector<Transcript> k = {
      {"Loyer quatre-vingt-dix-neuf euros", {{99, "EUR", "housing"}}},
      {"Déjeuner douze euros cinquante", {{12.5, "EUR", "food"}}},
      {"Abonnement internet trois cents dirhams par mois",
       {every(300, "MAD", "housing", "monthly")}},
      {"Pharmacie, quarante-cinq dirhams, non pardon, cinquante-quatre dirhams",
       {{54, "MAD", "health"}}},
      {"Taxi soixante-quinze dirhams hier", {{75, "MAD", "transport", "2026-03-03"}}},
      {"Courses deux cent quarante dirhams et café quinze dirhams",
       {{240, "MAD", "groceries"}, {15, "MAD", "food"}}},
      {"J'ai prêté cent euros à Karim", {debt(100, "EUR", "Karim")}},
      {"Je dois cinquante euros à Sophie avant vendredi",
       {debt(50, "EUR", "Sophie", "2026-03-06")}},
      {"Cinéma vingt et un euros samedi dernier", {{21, "EUR", "entertainment", "2026-02-28"}}},
      {"Essence soixante-dix euros il y a trois jours", {{70, "EUR", "transport", "2026-03-01"}}},
      {"Quatre-vingts euros de vêtements", {{80, "EUR", "shopping"}}},
      {"Médecin mille deux cents dirhams", {{1200, "MAD", "health"}}},
      {"Taxi huit euros et cinquante centimes", {{8.5, "EUR", "transport"}}},
      {"Netflix quinze euros chaque mois", {every(15, "EUR", "entertainment", "monthly")}},
      {"Dîner soixante et onze euros le 3 février", {{71, "EUR", "food", "2026-02-03"}}},
      {"Un café", {}},
  };
  return k;
}

inline const std::vector<Transcript>& spanish() {
  // Cents may follow "con": "setenta euros con noventa" is 70.9. "El lunes pasado" is the Monday
  // just gone, 2026-03-02, not the one a week earlier.
  static const std::vector<Transcript> k = {
      {"Supermercado doscientos veinte dírhams", {{220, "MAD", "groceries"}}},
      {"Cena sesenta euros", {{60, "EUR", "food"}}},
      {"Café cuatro euros con cincuenta", {{4.5, "EUR", "food"}}},
      {"Taxi treinta y cinco dólares", {{35, "USD", "transport"}}},
      {"Alquiler novecientos euros al mes", {every(900, "EUR", "housing", "monthly")}},
      {"Farmacia cuarenta y cinco dírhams, no, perdón, cincuenta y cuatro dírhams",
       {{54, "MAD", "health"}}},
      {"Cine veinticinco euros ayer", {{25, "EUR", "entertainment", "2026-03-03"}}},
      {"Gasolina cincuenta euros y almuerzo doce euros",
       {{50, "EUR", "transport"}, {12, "EUR", "food"}}},
      {"Le presté cien euros a Juan", {debt(100, "EUR", "Juan")}},
      {"Debo trescientos dírhams a Ana antes del viernes", {debt(300, "MAD", "Ana", "2026-03-06")}},
      {"Juan me debe veinte euros", {debt(20, "EUR", "Juan")}},
      {"Zapatos ochenta y nueve euros el lunes pasado", {{89, "EUR", "shopping", "2026-03-02"}}},
      {"Médico ciento veinte euros hace dos días", {{120, "EUR", "health", "2026-03-02"}}},
      {"Netflix quince euros cada mes", {every(15, "EUR", "entertainment", "monthly")}},
      {"Seguro mil doscientos euros al año", {every(1200, "EUR", "health", "yearly")}},
      {"Ropa setenta euros con noventa", {{70.9, "EUR", "shopping"}}},
      {"Un café", {}},
  };
  return k;
}

inline const std::vector<Transcript>& arabic() {
  // Amounts come in Arabic-Indic digits, with their own decimal sign (١٢٫٥٠ is 12.5), in Western
  // digits and in words. The joining letter "و" has three uses: inside a number (five and twenty,
  // 25), before cents (75 and 50 give 75.5), and between two separate items (30 and 15).
  static const std::vector<Transcript> k = {
      {"صيدلية ٣٥ درهم", {{35, "MAD", "health"}}},
      {"35 درهم تاكسي", {{35, "MAD", "transport"}}},
      {"بقالة مئتان وعشرون درهما", {{220, "MAD", "groceries"}}},
      {"قهوة ١٢٫٥٠ درهم", {{12.5, "MAD", "food"}}},
      {"إيجار ثلاثة آلاف درهم كل شهر", {every(3000, "MAD", "housing", "monthly")}},
      {"صيدلية ٤٥ درهم، لا، ٥٤ درهم", {{54, "MAD", "health"}}},
      {"عشاء خمسة وعشرون يورو أمس", {{25, "EUR", "food", "2026-03-03"}}},
      {"تاكسي ٣٠ درهم وقهوة ١٥ درهم", {{30, "MAD", "transport"}, {15, "MAD", "food"}}},
      {"سينما خمسون درهما يوم السبت الماضي", {{50, "MAD", "entertainment", "2026-02-28"}}},
      {"أقرضت أحمد مئة دولار", {debt(100, "USD", "أحمد")}},
      {"اشتراك الإنترنت ٢٥٠ درهم شهريا", {every(250, "MAD", "housing", "monthly")}},
      {"بنزين ٤٠٠ درهم قبل ثلاثة أيام", {{400, "MAD", "transport", "2026-03-01"}}},
      {"طبيب ألف ومئتان درهم", {{1200, "MAD", "health"}}},
      {"ملابس ٣٠٠ دولار", {{300, "USD", "shopping"}}},
      {"غداء ٧٥ درهم و٥٠ سنتيم", {{75.5, "MAD", "food"}}},
      {"قهوة", {}},
  };
  return k;
}

// The reference member rules out assigning one `Table` to another.
struct Table {
  const char* language;
  const std::vector<Transcript>& cases;
};

inline std::vector<Table> tables() {
  return {{"en", english()}, {"fr", french()}, {"es", spanish()}, {"ar", arabic()}};
}

}  // namespace quibra::ai::transcripts
