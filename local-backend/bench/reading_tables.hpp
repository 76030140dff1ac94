/*
 * Supplies spoken sentences paired with the expenses that should be read from them, as fixed data
 * for scoring an extractor. A caller walks the tables by language, runs each sentence of either
 * part through the extractor and compares the result with the expected items. An empty string in
 * an expected item has two meanings: for category and person it means "not judged", while for
 * date, frequency and direction it stands for a definite answer (today, not recurring, no debt).
 * Small helpers fill in the rarer fields, so that most entries stay short. Dates are fixed text,
 * so the extractor has to be told the same today.
 */
#pragma once
// Sentences as people say them when they log spending, in every language read, written before
// the rules were reworked and never fitted to: brands, no currency said, cents and halves,
// numbers that are not prices, debts both ways, several items, corrections, no expense at all.
// Each table has a tuning part and a held-out part; only the tuning part's misses are ever
// printed. The user's main currency is MAD; today is Wednesday 2026-03-04.
#include <string>
#include <vector>

namespace reading_tables {

// Entries are written by position, as in {12, "MAD", "transport"}, so the order of the fields is
// part of the format. All but the first are strings: a new field put between them would still
// compile and shift the values after it. The defaults are empty strings and not null, which lets a
// reader test the first character to see whether a field is set.
struct Want {
  // In whole units of the currency, with cents as a fraction: "a tea for 1 eighty" is 1.8 and
  // "pharmacy twenty two fifty" is 22.5. The bench compares within 0.001, since such values have
  // no exact binary form. It also uses the amount alone to tell which items were said, so two
  // items of one sentence are easiest to tell apart when their amounts differ.
  double amount;
  // Compared for each item, also when the sentence names no currency; then the user's main one is
  // expected, so "bus 12" wants MAD while "new laptop $1,250.00" wants USD. There is no default:
  // an entry that left it out would hold a null pointer, where the comparison needs a string.
  const char* currency;
  // Left empty, the item still counts among the items to be read right but is left out of the
  // category share. "bakery 14 dirhams" is such an entry, and so are the debts.
  const char* category = "";   // checked when set
  // Written as year-month-day and compared as text, so "2026-3-3" would not equal "2026-03-03".
  // Being empty does not switch the check off: an item dated yesterday is a miss when nothing is
  // set here.
  const char* date = "";       // empty: today
  // Left empty, the item must not be recurring. The period has to be said in the sentence: the
  // French rent of 1500 euros names none and has no frequency, while the Arabic rent of 3000
  // dirhams is said to be for every month and wants "monthly".
  const char* frequency = "";  // set: recurring with this period
  // Holds kByMe or kToMe. Left empty, the item must not be read as a debt, so an ordinary purchase
  // taken for a loan is a miss even with the right amount.
  const char* direction = "";  // set: a debt this way
  // The bench compares it with the item's merchant, which is where a debt's other party is
  // expected. The match is exact, so the name is written in the script of its sentence, in Arabic
  // letters for the Arabic ones.
  const char* person = "";     // a debt's other party, checked when set
};

// The braces nest three deep: the case, its list of expected items, and each item. A helper call
// replaces the innermost pair, as in {debt(...)}. A plain {} is an empty list, and then whatever
// is read from the sentence counts as invented.
struct Case {
  // Handed to the extractor as it stands, with its accents, currency signs and, in the Arabic
  // table, Arabic-Indic digits, so the source has to keep its encoding.
  const char* said;
  // The order does not matter, because the bench looks through all items read for one that fits. A
  // correction lists the final amount alone: for "taxi 40, non, 45 dirhams" 45 is wanted, and a 40
  // read as well would count as invented.
  std::vector<Want> want;      // empty: nothing may be read
  // Decides how a wrong item is counted, not whether a right one is. In "order number 5531, shoes
  // 650 dirhams" a reading of 5531 is invented and, through this flag, also a number that is not a
  // price. The flag belongs to the whole sentence, so it covers whichever unsaid amount is read
  // there. The Arabic for two coffees is one word without a number, so that case is not flagged
  // although the English "2 coffees 9 euros" is.
  bool has_non_price = false;  // a number in it is a time, phone, room, count... never an item
};

// One language with its two lists, which are scored separately and printed as two rows. The lists
// cover the same kinds of sentence, with other words and amounts in the second.
struct Table {
  // Passed to the extractor as its language and used as the start of the key under which figures
  // are saved and looked up. Two tables with the same code would share their keys, and a changed
  // code no longer finds its older figures.
  const char* language;
  // The English list expects 20 items, counting two for the cinema and popcorn sentence and none
  // for the sentences without an expense. One miss therefore gives 95.0%, which just meets the
  // bench's goal, and two give 90.0%.
  std::vector<Case> tuning;
  // Shorter than the tuning list, so a single miss weighs more: the English one expects 11 items,
  // and one miss gives 90.9%, under the goal of 95%. Sentences moved here from the tuning list
  // would no longer be unseen ones.
  std::vector<Case> held_out;
};

// Builds the entry for money lent or borrowed. Its category is not judged, its date is today and
// it must not recur. The direction has to be one of the two constants below; an empty one would
// turn the entry into an ordinary expense whose merchant must still equal the person.
inline Want debt(double amount, const char* currency, const char* direction, const char* person) {
  // The three empty strings hold the places of category, date and frequency, so that direction and
  // person land in their own fields.
  return {amount, currency, "", "", "", direction, person};
}
// Builds the entry for a payment that repeats. The period is compared as text with the item's
// frequency, and the tables use "monthly". The category may be empty, as for the gym at 200
// dirhams a month, and is then not judged.
inline Want every(double amount, const char* currency, const char* category, const char* period) {
  // The period is the fourth argument here but the fifth field of Want; the empty string before it
  // is the date, which leaves the item on today.
  return {amount, currency, category, "", period};
}
// Builds the entry for an expense on a day other than today, such as "haircut 80 yesterday" with
// 2026-03-03. Its parameters have the same types as those of every, so calling the wrong one
// compiles and puts a date where a period belongs, or the other way round.
inline Want on(double amount, const char* currency, const char* category, const char* date) {
  // Frequency, direction and person keep their empty defaults, so the item must be neither
  // recurring nor a debt.
  return {amount, currency, category, date};
}

// The speaker has to pay the money back. The text equals the "direction" value in an item's JSON
// form, which is what the bench compares it with, so it cannot be reworded here alone.
constexpr const char* kByMe = "owed_by_me";
// The speaker is to get the money back. The German sentences use "geliehen" for both sides: with
// the other person as the one given to it is a loan made and wants this value, while with "mir"
// and "von" it is a loan taken and wants kByMe.
constexpr const char* kToMe = "owed_to_me";

// The order of the entries is the order in which the bench prints its rows. Expected amounts
// follow how each language writes numbers: "2 300" is 2300 in all of them, "1.500" in the French,
// Spanish, German, Portuguese and Italian rents is 1500, "12,50 €" is 12.5 and the English
// "$1,250.00" is 1250. A further language needs its own code and both lists; an empty list would
// be shown as 100%, since there is nothing in it to miss.
inline const std::vector<Table>& tables() {
  static const std::vector<Table> k = {
      {"en",
       {
           {"bus 12", {{12, "MAD", "transport"}}},
           {"a tea for 1 eighty", {{1.8, "MAD", "food"}}},
           {"Netflix 65 dirhams", {{65, "MAD", "entertainment"}}},
           {"I lent Nadia 300 dirhams", {debt(300, "MAD", kToMe, "Nadia")}},
           {"I owe Omar 40 euros", {debt(40, "EUR", kByMe, "Omar")}},
           {"dinner at 8 pm, 230 dirhams", {{230, "MAD", "food"}}, true},
           {"taxi to gate 14, 60 dirhams", {{60, "MAD", "transport"}}, true},
           {"my number is 0 6 61 23 45 67", {}, true},
           {"2 coffees 9 euros", {{9, "EUR", "food"}}, true},
           {"groceries at Carrefour 2 300 dirhams", {{2300, "MAD", "groceries"}}},
           {"new laptop $1,250.00", {{1250, "USD", "shopping"}}},
           {"$4.50 for a latte at Starbucks", {{4.5, "USD", "food"}}},
           {"cinema with the kids, 120 dirhams and popcorn 35",
            {{120, "MAD", "entertainment"}, {35, "MAD", "food"}}},
           {"gym membership 200 dirhams every month", {every(200, "MAD", "", "monthly")}},
           {"Uber 45, no wait, 54", {{54, "MAD", "transport"}}},
           {"I called mom at 7", {}, true},
           {"3 kilos of tomatoes for 18 dirhams", {{18, "MAD", "groceries"}}, true},
           {"pharmacy twenty two fifty", {{22.5, "MAD", "health"}}},
           {"haircut 80 yesterday", {on(80, "MAD", "", "2026-03-03")}},
           {"room 204 at the hotel, 900 dirhams a night", {{900, "MAD"}}, true},
           {"Zara jeans 399", {{399, "MAD", "shopping"}}},
           {"what a nice day", {}},
       },
       {
           {"bakery 14 dirhams", {{14, "MAD"}}},
           {"Spotify 9.99 euros a month", {every(9.99, "EUR", "entertainment", "monthly")}},
           {"Karim owes me 150 dirhams", {debt(150, "MAD", kToMe, "Karim")}},
           {"I borrowed 500 dirhams from Leila", {debt(500, "MAD", kByMe, "Leila")}},
           {"flight AT 205 to Paris, 1 800 dirhams", {{1800, "MAD", "transport"}}, true},
           {"lunch 7 fifty", {{7.5, "MAD", "food"}}},
           {"parking three and a half euros", {{3.5, "EUR", "transport"}}},
           {"call me at 06 12 34 56 78", {}, true},
           {"two sandwiches and a juice, 48 dirhams", {{48, "MAD", "food"}}, true},
           {"order number 5531, shoes 650 dirhams", {{650, "MAD", "shopping"}}, true},
           {"doctor 250, then pharmacy 90", {{250, "MAD", "health"}, {90, "MAD", "health"}}},
           {"thanks, see you at 9", {}, true},
       }},
      {"fr",
       {
           {"ticket de métro deux euros dix", {{2.1, "EUR", "transport"}}},
           {"un café sept quatre-vingt-dix", {{7.9, "MAD", "food"}}},
           {"je dois 20 euros à Paul", {debt(20, "EUR", kByMe, "Paul")}},
           {"j'ai prêté 300 dirhams à Nadia", {debt(300, "MAD", kToMe, "Nadia")}},
           {"Netflix 65 dirhams par mois", {every(65, "MAD", "entertainment", "monthly")}},
           {"dîner à 20 heures, 180 dirhams", {{180, "MAD", "food"}}, true},
           {"courses chez Marjane 2 300 dirhams", {{2300, "MAD", "groceries"}}},
           {"loyer 1.500 euros", {{1500, "EUR", "housing"}}},
           {"12,50 € pour le parking", {{12.5, "EUR", "transport"}}},
           {"pain et croissants 14 et demi", {{14.5, "MAD"}}},
           {"deux cafés 24 dirhams", {{24, "MAD", "food"}}, true},
           {"taxi 40, non, 45 dirhams", {{45, "MAD", "transport"}}},
           {"chambre 312, hôtel 850 dirhams", {{850, "MAD"}}, true},
           {"appelle-moi au 06 61 23 45 67", {}, true},
           {"salle de sport 200 dirhams tous les mois", {every(200, "MAD", "", "monthly")}},
           {"ciné 70 dirhams et pop-corn 30", {{70, "MAD", "entertainment"}, {30, "MAD", "food"}}},
           {"pharmacie vingt-deux cinquante", {{22.5, "MAD", "health"}}},
           {"essence 300 dirhams hier", {on(300, "MAD", "transport", "2026-03-03")}},
           {"3 kilos d'oranges pour 25 dirhams", {{25, "MAD", "groceries"}}, true},
           {"jean chez Zara 399", {{399, "MAD", "shopping"}}},
           {"rendez-vous à 9 heures demain", {}, true},
           {"quelle belle journée", {}},
       },
       {
           {"boulangerie 9 dirhams", {{9, "MAD"}}},
           {"Spotify 10 euros par mois", {every(10, "EUR", "entertainment", "monthly")}},
           {"Karim me doit 150 dirhams", {debt(150, "MAD", kToMe, "Karim")}},
           {"j'ai emprunté 500 dirhams à Leila", {debt(500, "MAD", kByMe, "Leila")}},
           {"vol AT 205, 1 800 dirhams", {{1800, "MAD", "transport"}}, true},
           {"déjeuner 7 euros 50", {{7.5, "EUR", "food"}}},
           {"parking trois euros et demi", {{3.5, "EUR", "transport"}}},
           {"mon numéro c'est le 06 12 34 56 78", {}, true},
           {"deux sandwichs et un jus 48 dirhams", {{48, "MAD", "food"}}, true},
           {"commande numéro 5531, chaussures 650 dirhams", {{650, "MAD", "shopping"}}, true},
           {"médecin 250 et pharmacie 90", {{250, "MAD", "health"}, {90, "MAD", "health"}}},
           {"merci, à 9 heures", {}, true},
       }},
      {"es",
       {
           {"autobús 12", {{12, "MAD", "transport"}}},
           {"dos con cincuenta el café", {{2.5, "MAD", "food"}}},
           {"le presté 300 dírhams a Nadia", {debt(300, "MAD", kToMe, "Nadia")}},
           {"le debo 40 euros a Omar", {debt(40, "EUR", kByMe, "Omar")}},
           {"Netflix 65 dírhams al mes", {every(65, "MAD", "entertainment", "monthly")}},
           {"cena a las 9, 200 dírhams", {{200, "MAD", "food"}}, true},
           {"supermercado 2 300 dírhams", {{2300, "MAD", "groceries"}}},
           {"alquiler 1.500 euros", {{1500, "EUR", "housing"}}},
           {"€12 de parking", {{12, "EUR", "transport"}}},
           {"taxi quince y medio", {{15.5, "MAD", "transport"}}},
           {"dos cafés 24 dírhams", {{24, "MAD", "food"}}, true},
           {"gasolina 300, no, perdón, 350", {{350, "MAD", "transport"}}},
           {"habitación 312, hotel 850 dírhams", {{850, "MAD"}}, true},
           {"mi número es 6 61 23 45 67", {}, true},
           {"gimnasio 200 dírhams cada mes", {every(200, "MAD", "", "monthly")}},
           {"cine 70 y palomitas 30", {{70, "MAD", "entertainment"}, {30, "MAD", "food"}}},
           {"farmacia veintidós cincuenta", {{22.5, "MAD", "health"}}},
           {"ropa en Zara 399 dírhams ayer", {on(399, "MAD", "shopping", "2026-03-03")}},
           {"3 kilos de naranjas por 25 dírhams", {{25, "MAD", "groceries"}}, true},
           {"médico 250 dírhams", {{250, "MAD", "health"}}},
           {"nos vemos a las 8", {}, true},
           {"qué buen día", {}},
       },
       {
           {"panadería 9 dírhams", {{9, "MAD"}}},
           {"Spotify 10 euros cada mes", {every(10, "EUR", "entertainment", "monthly")}},
           {"Karim me debe 150 dírhams", {debt(150, "MAD", kToMe, "Karim")}},
           {"le pedí prestados 500 dírhams a Leila", {debt(500, "MAD", kByMe, "Leila")}},
           {"vuelo AT 205, 1 800 dírhams", {{1800, "MAD", "transport"}}, true},
           {"almuerzo 7 euros con 50", {{7.5, "EUR", "food"}}},
           {"parking tres euros y medio", {{3.5, "EUR", "transport"}}},
           {"llámame al 612 345 678", {}, true},
           {"dos bocadillos y un zumo 48 dírhams", {{48, "MAD", "food"}}, true},
           {"pedido número 5531, zapatos 650 dírhams", {{650, "MAD", "shopping"}}, true},
           {"dentista 400 y farmacia 90", {{400, "MAD", "health"}, {90, "MAD", "health"}}},
           {"gracias, hasta las 9", {}, true},
       }},
      {"ar",
       {
           {"طاكسي ٣٠", {{30, "MAD", "transport"}}},
           {"قهوة ١٥ درهم", {{15, "MAD", "food"}}},
           {"سلفت نادية ٣٠٠ درهم", {debt(300, "MAD", kToMe, "نادية")}},
           {"أنا مدين لعمر ٤٠ يورو", {debt(40, "EUR", kByMe, "عمر")}},
           {"سبوتيفاي ٣٠ درهم كل شهر", {every(30, "MAD", "entertainment", "monthly")}},
           {"العشاء الساعة ٨، ٢٠٠ درهم", {{200, "MAD", "food"}}, true},
           {"بقالة في مرجان ٢ ٣٠٠ درهم", {{2300, "MAD", "groceries"}}},
           {"الإيجار ٣٠٠٠ درهم كل شهر", {every(3000, "MAD", "housing", "monthly")}},
           {"خمسة عشر درهم ونصف للحافلة", {{15.5, "MAD", "transport"}}},
           {"قهوتين ٢٤ درهم", {{24, "MAD", "food"}}},
           {"بنزين ٣٠٠، لا، ٣٥٠ درهم", {{350, "MAD", "transport"}}},
           {"غرفة ٣١٢ في الفندق ٨٥٠ درهم", {{850, "MAD"}}, true},
           {"رقمي ٠٦٦١٢٣٤٥٦٧", {}, true},
           {"النادي الرياضي ٢٠٠ درهم كل شهر", {every(200, "MAD", "", "monthly")}},
           {"سينما ٧٠ درهم وفشار ٣٠ درهم", {{70, "MAD", "entertainment"}, {30, "MAD", "food"}}},
           {"صيدلية اثنان وعشرون درهم ونصف", {{22.5, "MAD", "health"}}},
           {"ملابس من زارا ٣٩٩ درهم أمس", {on(399, "MAD", "shopping", "2026-03-03")}},
           {"٣ كيلو برتقال ب ٢٥ درهم", {{25, "MAD", "groceries"}}, true},
           {"طبيب ٢٥٠ درهم", {{250, "MAD", "health"}}},
           {"نلتقي الساعة ٧", {}, true},
           {"شكرا جزيلا", {}},
           {"خبز ٥ دراهم", {{5, "MAD"}}},
       },
       {
           {"مخبزة ٩ دراهم", {{9, "MAD"}}},
           {"نتفليكس ٧٠ درهم كل شهر", {every(70, "MAD", "entertainment", "monthly")}},
           {"كريم مدين لي ب ١٥٠ درهم", {debt(150, "MAD", kToMe, "كريم")}},
           {"اقترضت ٥٠٠ درهم من ليلى", {debt(500, "MAD", kByMe, "ليلى")}},
           {"رحلة طيران رقم ٢٠٥، ١٨٠٠ درهم", {{1800, "MAD", "transport"}}, true},
           {"غداء ٧ دراهم ونصف", {{7.5, "MAD", "food"}}},
           {"موقف السيارات ١٠ دراهم", {{10, "MAD", "transport"}}},
           {"اتصل بي على ٠٦١٢٣٤٥٦٧٨", {}, true},
           {"ساندويتشين وعصير ٤٨ درهم", {{48, "MAD", "food"}}},
           {"طلب رقم ٥٥٣١، حذاء ٦٥٠ درهم", {{650, "MAD", "shopping"}}, true},
           {"دكتور ٣٠٠ درهم", {{300, "MAD", "health"}}},
           {"شكرا، الساعة ٩", {}, true},
       }},
      {"de",
       {
           {"Bus 12", {{12, "MAD", "transport"}}},
           {"Kaffee 3 Euro 50", {{3.5, "EUR", "food"}}},
           {"ich habe Nadia 300 Dirham geliehen", {debt(300, "MAD", kToMe, "Nadia")}},
           {"ich schulde Omar 40 Euro", {debt(40, "EUR", kByMe, "Omar")}},
           {"Netflix 13 Euro jeden Monat", {every(13, "EUR", "entertainment", "monthly")}},
           {"Abendessen um 20 Uhr, 45 Euro", {{45, "EUR", "food"}}, true},
           {"Supermarkt 2 300 Dirham", {{2300, "MAD", "groceries"}}},
           {"Miete 1.500 Euro", {{1500, "EUR", "housing"}}},
           {"12,50 € Parken", {{12.5, "EUR", "transport"}}},
           {"Brötchen dreieinhalb Euro", {{3.5, "EUR"}}},
           {"zwei Kaffee 9 Euro", {{9, "EUR", "food"}}, true},
           {"Taxi 25, nein, 28 Euro", {{28, "EUR", "transport"}}},
           {"Zimmer 312, Hotel 120 Euro", {{120, "EUR"}}, true},
           {"meine Nummer ist 0171 2345678", {}, true},
           {"Fitnessstudio 30 Euro jeden Monat", {every(30, "EUR", "", "monthly")}},
           {"Kino 12 Euro und Popcorn 6 Euro", {{12, "EUR", "entertainment"}, {6, "EUR", "food"}}},
           {"Apotheke zweiundzwanzig Euro fünfzig", {{22.5, "EUR", "health"}}},
           {"Tanken 60 Euro gestern", {on(60, "EUR", "transport", "2026-03-03")}},
           {"3 Kilo Äpfel für 5 Euro", {{5, "EUR", "groceries"}}, true},
           {"Jeans bei Zara fünfunddreißig Euro", {{35, "EUR", "shopping"}}},
           {"wir treffen uns um 8", {}, true},
           {"schönen Tag noch", {}},
       },
       {
           {"Bäckerei 4 Euro", {{4, "EUR"}}},
           {"Spotify 10 Euro jeden Monat", {every(10, "EUR", "entertainment", "monthly")}},
           {"Karim schuldet mir 150 Dirham", {debt(150, "MAD", kToMe, "Karim")}},
           {"ich habe mir 500 Dirham von Leila geliehen", {debt(500, "MAD", kByMe, "Leila")}},
           {"Flug LH 205, 1 800 Dirham", {{1800, "MAD", "transport"}}, true},
           {"Mittagessen 7 Euro 50", {{7.5, "EUR", "food"}}},
           {"Parkhaus dreieinhalb Euro", {{3.5, "EUR", "transport"}}},
           {"ruf mich an unter 0171 9876543", {}, true},
           {"zwei Brötchen und ein Saft 8 Euro", {{8, "EUR", "food"}}, true},
           {"Bestellnummer 5531, Schuhe 65 Euro", {{65, "EUR", "shopping"}}, true},
           {"Arzt 50 Euro und Apotheke 20 Euro", {{50, "EUR", "health"}, {20, "EUR", "health"}}},
           {"danke, bis um 9", {}, true},
       }},
      {"pt",
       {
           {"ônibus 12", {{12, "MAD", "transport"}}},
           {"um café dois e cinquenta", {{2.5, "MAD", "food"}}},
           {"emprestei 300 dirhams à Nadia", {debt(300, "MAD", kToMe, "Nadia")}},
           {"devo 40 euros ao Omar", {debt(40, "EUR", kByMe, "Omar")}},
           {"Netflix 13 euros por mês", {every(13, "EUR", "entertainment", "monthly")}},
           {"jantar às 20 horas, 45 euros", {{45, "EUR", "food"}}, true},
           {"supermercado 2 300 dirhams", {{2300, "MAD", "groceries"}}},
           {"aluguel 1.500 euros", {{1500, "EUR", "housing"}}},
           {"12,50 € de estacionamento", {{12.5, "EUR", "transport"}}},
           {"pão quinze e meio", {{15.5, "MAD"}}},
           {"dois cafés 9 euros", {{9, "EUR", "food"}}, true},
           {"táxi 25, não, 28 euros", {{28, "EUR", "transport"}}},
           {"quarto 312, hotel 120 euros", {{120, "EUR"}}, true},
           {"meu número é 912 345 678", {}, true},
           {"academia 30 euros todo mês", {every(30, "EUR", "", "monthly")}},
           {"cinema 12 euros e pipoca 6 euros", {{12, "EUR", "entertainment"}, {6, "EUR", "food"}}},
           {"farmácia vinte e dois e cinquenta", {{22.5, "MAD", "health"}}},
           {"gasolina 60 euros ontem", {on(60, "EUR", "transport", "2026-03-03")}},
           {"3 quilos de laranjas por 5 euros", {{5, "EUR", "groceries"}}, true},
           {"calças na Zara trinta e cinco euros", {{35, "EUR", "shopping"}}},
           {"a gente se vê às 8", {}, true},
           {"que dia lindo", {}},
       },
       {
           {"padaria 4 euros", {{4, "EUR"}}},
           {"Spotify 10 euros todos os meses", {every(10, "EUR", "entertainment", "monthly")}},
           {"o Karim me deve 150 dirhams", {debt(150, "MAD", kToMe, "Karim")}},
           {"peguei emprestado 500 dirhams da Leila", {debt(500, "MAD", kByMe, "Leila")}},
           {"voo TP 205, 1 800 dirhams", {{1800, "MAD", "transport"}}, true},
           {"almoço 7 euros e 50", {{7.5, "EUR", "food"}}},
           {"estacionamento três euros e meio", {{3.5, "EUR", "transport"}}},
           {"liga para mim no 912 876 543", {}, true},
           {"duas sandes e um sumo 8 euros", {{8, "EUR", "food"}}, true},
           {"encomenda número 5531, sapatos 65 euros", {{65, "EUR", "shopping"}}, true},
           {"médico 50 euros e farmácia 20 euros", {{50, "EUR", "health"}, {20, "EUR", "health"}}},
           {"obrigado, até às 9", {}, true},
       }},
      {"it",
       {
           {"autobus 12", {{12, "MAD", "transport"}}},
           {"un caffè uno e venti", {{1.2, "MAD", "food"}}},
           {"ho prestato 300 dirham a Nadia", {debt(300, "MAD", kToMe, "Nadia")}},
           {"devo 40 euro a Omar", {debt(40, "EUR", kByMe, "Omar")}},
           {"Netflix 13 euro al mese", {every(13, "EUR", "entertainment", "monthly")}},
           {"cena alle 20, 45 euro", {{45, "EUR", "food"}}, true},
           {"supermercato 2 300 dirham", {{2300, "MAD", "groceries"}}},
           {"affitto 1.500 euro", {{1500, "EUR", "housing"}}},
           {"12,50 € di parcheggio", {{12.5, "EUR", "transport"}}},
           {"pane quindici e mezzo", {{15.5, "MAD"}}},
           {"due caffè 9 euro", {{9, "EUR", "food"}}, true},
           {"taxi 25, no, 28 euro", {{28, "EUR", "transport"}}},
           {"camera 312, albergo 120 euro", {{120, "EUR"}}, true},
           {"il mio numero è 333 1234567", {}, true},
           {"palestra 30 euro ogni mese", {every(30, "EUR", "", "monthly")}},
           {"cinema 12 euro e popcorn 6 euro", {{12, "EUR", "entertainment"}, {6, "EUR", "food"}}},
           {"farmacia ventidue e cinquanta", {{22.5, "MAD", "health"}}},
           {"benzina 60 euro ieri", {on(60, "EUR", "transport", "2026-03-03")}},
           {"3 chili di arance per 5 euro", {{5, "EUR", "groceries"}}, true},
           {"jeans da Zara trentacinque euro", {{35, "EUR", "shopping"}}},
           {"ci vediamo alle 8", {}, true},
           {"che bella giornata", {}},
       },
       {
           {"panetteria 4 euro", {{4, "EUR"}}},
           {"Spotify 10 euro ogni mese", {every(10, "EUR", "entertainment", "monthly")}},
           {"Karim mi deve 150 dirham", {debt(150, "MAD", kToMe, "Karim")}},
           {"mi sono fatto prestare 500 dirham da Leila", {debt(500, "MAD", kByMe, "Leila")}},
           {"volo AZ 205, 1 800 dirham", {{1800, "MAD", "transport"}}, true},
           {"pranzo 7 euro e 50", {{7.5, "EUR", "food"}}},
           {"parcheggio tre euro e mezzo", {{3.5, "EUR", "transport"}}},
           {"chiamami al 347 9876543", {}, true},
           {"due panini e un succo 8 euro", {{8, "EUR", "food"}}, true},
           {"ordine numero 5531, scarpe 65 euro", {{65, "EUR", "shopping"}}, true},
           {"medico 50 euro e farmacia 20 euro", {{50, "EUR", "health"}, {20, "EUR", "health"}}},
           {"grazie, a dopo alle 9", {}, true},
       }},
  };
  // The static object is built on the first call and lives to the end of the program, so the
  // reference, and the sentence pointers reached through it, stay valid. Later calls return the
  // same object, which lets the bench walk it once for each measurement without building it again.
  return k;
}

}  // namespace reading_tables
