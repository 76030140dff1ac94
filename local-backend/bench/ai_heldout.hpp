/*
 * Holds hand-labelled sentences in English, French, Spanish and Arabic and hands them out as one
 * table per language. A row pairs the words as said with the items expected from them, in the same
 * form as the tests' own tables, so one scoring routine can serve both sets. Dates are written out
 * for a fixed today of 2026-03-04, a Wednesday: yesterday is 2026-03-03, while Monday and the day
 * before yesterday are both 2026-03-02. Fitting the rules to a row here would end its use as a
 * check.
 */
#pragma once
// Transcripts the extraction rules were never tuned on, scored by the benchmark only: the
// figure tells how the rules do on sentences nobody fitted them to.
#include "../tests/ai_transcripts.hpp"

namespace quibra::ai::transcripts {

// The tables are small, 13 expected items in English and 12 in each of the others, so one miss
// shows: 12 of 13 is 92.3%, already under the 95% goal the benchmark prints.
inline std::vector<Table> held_out_tables() {
  // A corrected amount replaces the first one: the breakfast row expects a single item of 8, not 6
  // and 8. The row of thanks expects no item, so it adds nothing to the total but still exposes
  // amounts read out of nothing.
  static const std::vector<Transcript> en = {
      {"Paid 18 dollars for a haircut this morning", {{18, "USD"}}},
      {"Bus ticket two euros twenty", {{2.2, "EUR", "transport"}}},
      {"Electricity 410 dirhams and internet 250 dirhams",
       {{410, "MAD", "housing"}, {250, "MAD", "housing"}}},
      {"Spotify nine ninety-nine euros monthly", {every(9.99, "EUR", "entertainment", "monthly")}},
      {"Sam owes me forty dollars", {debt(40, "USD", "Sam")}},
      {"Breakfast 6 euros, no wait, 8 euros", {{8, "EUR", "food"}}},
      {"Medicine seventy-five dirhams on Monday", {{75, "MAD", "health", "2026-03-02"}}},
      {"Petrol three hundred dirhams the day before yesterday",
       {{300, "MAD", "transport", "2026-03-02"}}},
      {"Jacket one hundred and ten euros", {{110, "EUR", "shopping"}}},
      {"Insurance 1,200 dollars every year", {every(1200, "USD", "health", "yearly")}},
      {"Thanks for the coffee", {}},
      {"Concert tickets sixty euros and dinner forty-two euros fifty",
       {{60, "EUR", "entertainment"}, {42.5, "EUR", "food"}}},
  };
  // Spoken French numbers multiply and add: quatre-vingt-cinq is 4 x 20 + 5 = 85, and deux euros
  // cinquante is 2 + 50/100 = 2.5.
  static const std::vector<Transcript> fr = {
      {"Boulangerie trois euros vingt", {{3.2, "EUR"}}},
      {"Électricité quatre cent dix dirhams", {{410, "MAD", "housing"}}},
      {"J'ai payé quarante-deux euros au restaurant hier", {{42, "EUR", "food", "2026-03-03"}}},
      {"Spotify dix euros tous les mois", {every(10, "EUR", "entertainment", "monthly")}},
      {"Karim me doit soixante euros", {debt(60, "EUR", "Karim")}},
      {"Taxi trente dirhams, non pardon, trente-cinq dirhams", {{35, "MAD", "transport"}}},
      {"Pain et lait quatorze dirhams", {{14, "MAD", "groceries"}}},
      {"Dentiste quatre-vingt-cinq euros lundi dernier", {{85, "EUR", "health", "2026-03-02"}}},
      {"Chaussures cent vingt euros et chemise trente euros",
       {{120, "EUR", "shopping"}, {30, "EUR", "shopping"}}},
      {"Assurance six cents euros par an", {every(600, "EUR", "health", "yearly")}},
      {"Merci beaucoup", {}},
      {"Parking deux euros cinquante", {{2.5, "EUR", "transport"}}},
  };
  static const std::vector<Transcript> es = {
      {"Pan y leche catorce dírhams", {{14, "MAD", "groceries"}}},
      {"Luz cuatrocientos diez dírhams", {{410, "MAD", "housing"}}},
      {"Pagué cuarenta y dos euros en el restaurante ayer", {{42, "EUR", "food", "2026-03-03"}}},
      {"Spotify diez euros todos los meses", {every(10, "EUR", "entertainment", "monthly")}},
      {"Taxi treinta dírhams, no, perdón, treinta y cinco dírhams", {{35, "MAD", "transport"}}},
      {"Dentista ochenta y cinco euros el lunes", {{85, "EUR", "health", "2026-03-02"}}},
      {"Camisa treinta euros y zapatos setenta euros",
       {{30, "EUR", "shopping"}, {70, "EUR", "shopping"}}},
      {"Aparcamiento dos euros con cincuenta", {{2.5, "EUR", "transport"}}},
      {"Le debo quinientos dólares a María", {debt(500, "USD", "María")}},
      {"Gimnasio cuarenta euros cada semana", {every(40, "EUR", "", "weekly")}},
      {"Muchas gracias", {}},
      {"Tren sesenta y siete euros anteayer", {{67, "EUR", "transport", "2026-03-02"}}},
  };
  // Mixes Arabic-Indic digits with spelt-out numbers, where the unit comes before the ten (seven
  // and sixty is 67); the last row has the Arabic decimal separator, 15.5.
  static const std::vector<Transcript> ar = {
      {"خبز وحليب ١٤ درهم", {{14, "MAD", "groceries"}}},
      {"كهرباء أربعمائة وعشرة دراهم", {{410, "MAD", "housing"}}},
      {"دفعت ٤٢ يورو في المطعم أمس", {{42, "EUR", "food", "2026-03-03"}}},
      {"نتفليكس ٦٥ درهم كل شهر", {every(65, "MAD", "entertainment", "monthly")}},
      {"تاكسي ٣٠ درهم لا ٣٥ درهم", {{35, "MAD", "transport"}}},
      {"طبيب أسنان ٨٥٠ درهم يوم الاثنين", {{850, "MAD", "health", "2026-03-02"}}},
      {"قميص ٣٠٠ درهم وحذاء ٤٥٠ درهم", {{300, "MAD", "shopping"}, {450, "MAD", "shopping"}}},
      {"موقف السيارة ٥ دراهم", {{5, "MAD", "transport"}}},
      {"قطار سبعة وستون درهما أول أمس", {{67, "MAD", "transport", "2026-03-02"}}},
      {"تأمين ١٢٠٠ دولار كل سنة", {every(1200, "USD", "health", "yearly")}},
      {"شكرا جزيلا", {}},
      {"عصير ١٥٫٥ درهم", {{15.5, "MAD", "food"}}},
  };
  // Keep this order: the benchmark pairs these tables with the tests' tables by position and
  // prints the language of the latter.
  return {{"en", en}, {"fr", fr}, {"es", es}, {"ar", ar}};
}

}  // namespace quibra::ai::transcripts
