/*
 * Supplies a fixed table of sentences in English, French, Spanish and Arabic, each paired with the
 * expenses a correct reading must yield. A caller gets the whole table by reference from one
 * function and tells tuning sentences from final ones by a flag on each entry. Each language has
 * ten sentences for tuning and six held out, 64 in all. The table is built on the first call and
 * is constant afterwards, so callers share one copy.
 */
#pragma once
// Sentences spoken by espeak-ng for the recognisers' benchmark, per language, and what must be
// read from each. `held_out` sentences are read only for the final figures: nothing is tuned on
// them.
#include <vector>

namespace spoken {

// One expected expense. "New shoes, 450 dollars" must give 450, USD and shopping: the currency is
// a code and not the spoken word, and the category often has to be inferred, as health is from
// "Pharmacy".
struct Item {
  double amount;
  const char* currency;
  const char* category;
};

// Entries below are filled by position, so the order of these fields is part of the table's
// format: inserting or swapping one changes what every row means. The char pointers refer to
// string literals, which last as long as the program.
struct Sentence {
  const char* language;
  const char* text;
  // Listed in the order they are spoken: the coffee sentence expects 15 first and then 70, both in
  // MAD and both food.
  std::vector<Item> items;
  // The default lets tuning rows leave the flag out; only a row that ends in true is held out.
  // Moving a row between the two groups changes what the final figures measure.
  bool held_out = false;
};

// Being inline, the function can be included in several source files and they still share the one
// table.
inline const std::vector<Sentence>& sentences() {
  // A local static is built once, even if several threads make the first call together. Amounts
  // are plain numbers whatever digits the text uses, so the Arabic ٣٥ is expected as 35. Rows are
  // parallel across languages but not exact translations: fuel is 60 dollars in English and 60
  // euros in the others.
  static const std::vector<Sentence> all = {
      {"en", "Taxi to work this morning, 35 dirhams", {{35, "MAD", "transport"}}},
      {"en", "Groceries at the supermarket, 240 dirhams", {{240, "MAD", "groceries"}}},
      {"en", "Dinner with friends, 180 dirhams", {{180, "MAD", "food"}}},
      {"en", "Pharmacy, 85 euros", {{85, "EUR", "health"}}},
      {"en", "Cinema tickets, 90 dirhams", {{90, "MAD", "entertainment"}}},
      {"en", "New shoes, 450 dollars", {{450, "USD", "shopping"}}},
      {"en", "Electricity bill, 320 dirhams", {{320, "MAD", "housing"}}},
      {"en", "Fuel for the car, 60 dollars", {{60, "USD", "transport"}}},
      {"en",
       "Coffee, 15 dirhams, and lunch, 70 dirhams",
       {{15, "MAD", "food"}, {70, "MAD", "food"}}},
      {"en", "Rent, 3000 dirhams", {{3000, "MAD", "housing"}}},
      {"en", "Bus ticket, 8 euros", {{8, "EUR", "transport"}}, true},
      {"en", "Doctor visit, 300 dirhams", {{300, "MAD", "health"}}, true},
      {"en", "Pizza with the kids, 120 dirhams", {{120, "MAD", "food"}}, true},
      {"en", "Phone bill, 199 dirhams", {{199, "MAD", "housing"}}, true},
      {"en", "A jacket, 75 euros", {{75, "EUR", "shopping"}}, true},
      {"en", "Parking at the airport, 40 dollars", {{40, "USD", "transport"}}, true},

      {"fr", "Taxi pour le travail, 35 dirhams", {{35, "MAD", "transport"}}},
      {"fr", "Courses au supermarché, 240 dirhams", {{240, "MAD", "groceries"}}},
      {"fr", "Dîner avec des amis, 180 dirhams", {{180, "MAD", "food"}}},
      {"fr", "Pharmacie, 85 euros", {{85, "EUR", "health"}}},
      {"fr", "Cinéma, 90 dirhams", {{90, "MAD", "entertainment"}}},
      {"fr", "Chaussures, 450 dollars", {{450, "USD", "shopping"}}},
      {"fr", "Facture d'électricité, 320 dirhams", {{320, "MAD", "housing"}}},
      {"fr", "Essence pour la voiture, 60 euros", {{60, "EUR", "transport"}}},
      {"fr",
       "Café, 15 dirhams, et déjeuner, 70 dirhams",
       {{15, "MAD", "food"}, {70, "MAD", "food"}}},
      {"fr", "Loyer, 3000 dirhams", {{3000, "MAD", "housing"}}},
      {"fr", "Ticket de bus, 8 euros", {{8, "EUR", "transport"}}, true},
      {"fr", "Visite chez le médecin, 300 dirhams", {{300, "MAD", "health"}}, true},
      {"fr", "Pizza avec les enfants, 120 dirhams", {{120, "MAD", "food"}}, true},
      {"fr", "Facture de téléphone, 199 dirhams", {{199, "MAD", "housing"}}, true},
      {"fr", "Une veste, 75 euros", {{75, "EUR", "shopping"}}, true},
      {"fr", "Parking à l'aéroport, 40 dollars", {{40, "USD", "transport"}}, true},

      {"es", "Taxi al trabajo, 35 dírhams", {{35, "MAD", "transport"}}},
      {"es", "Compras en el supermercado, 240 dírhams", {{240, "MAD", "groceries"}}},
      {"es", "Cena con amigos, 180 dírhams", {{180, "MAD", "food"}}},
      {"es", "Farmacia, 85 euros", {{85, "EUR", "health"}}},
      {"es", "Cine, 90 dírhams", {{90, "MAD", "entertainment"}}},
      {"es", "Zapatos nuevos, 450 dólares", {{450, "USD", "shopping"}}},
      {"es", "Factura de la luz, 320 dírhams", {{320, "MAD", "housing"}}},
      {"es", "Gasolina para el coche, 60 euros", {{60, "EUR", "transport"}}},
      {"es",
       "Café, 15 dírhams, y almuerzo, 70 dírhams",
       {{15, "MAD", "food"}, {70, "MAD", "food"}}},
      {"es", "Alquiler, 3000 dírhams", {{3000, "MAD", "housing"}}},
      {"es", "Billete de autobús, 8 euros", {{8, "EUR", "transport"}}, true},
      {"es", "Visita al médico, 300 dírhams", {{300, "MAD", "health"}}, true},
      {"es", "Pizza con los niños, 120 dírhams", {{120, "MAD", "food"}}, true},
      {"es", "Factura del teléfono, 199 dírhams", {{199, "MAD", "housing"}}, true},
      {"es", "Una chaqueta, 75 euros", {{75, "EUR", "shopping"}}, true},
      {"es", "Aparcamiento en el aeropuerto, 40 dólares", {{40, "USD", "transport"}}, true},

      {"ar", "تاكسي إلى العمل ٣٥ درهم", {{35, "MAD", "transport"}}},
      {"ar", "بقالة من السوق ٢٤٠ درهم", {{240, "MAD", "groceries"}}},
      {"ar", "عشاء مع الأصدقاء ١٨٠ درهم", {{180, "MAD", "food"}}},
      {"ar", "صيدلية ٨٥ يورو", {{85, "EUR", "health"}}},
      {"ar", "سينما ٩٠ درهم", {{90, "MAD", "entertainment"}}},
      {"ar", "ملابس ٤٥٠ دولار", {{450, "USD", "shopping"}}},
      {"ar", "فاتورة الكهرباء ٣٢٠ درهم", {{320, "MAD", "housing"}}},
      {"ar", "بنزين للسيارة ٦٠ يورو", {{60, "EUR", "transport"}}},
      {"ar", "قهوة ١٥ درهم وغداء ٧٠ درهم", {{15, "MAD", "food"}, {70, "MAD", "food"}}},
      {"ar", "إيجار ٣٠٠٠ درهم", {{3000, "MAD", "housing"}}},
      {"ar", "تذكرة الحافلة ٨ يورو", {{8, "EUR", "transport"}}, true},
      {"ar", "طبيب ٣٠٠ درهم", {{300, "MAD", "health"}}, true},
      {"ar", "بيتزا مع الأطفال ١٢٠ درهم", {{120, "MAD", "food"}}, true},
      {"ar", "فاتورة الهاتف ١٩٩ درهم", {{199, "MAD", "housing"}}, true},
      {"ar", "سترة ٧٥ يورو", {{75, "EUR", "shopping"}}, true},
      {"ar", "موقف السيارات في المطار ٤٠ دولار", {{40, "USD", "transport"}}, true},
  };
  // The reference stays valid until the program's static objects are destroyed, so callers may
  // keep it or pointers into it.
  return all;
}

}  // namespace spoken
