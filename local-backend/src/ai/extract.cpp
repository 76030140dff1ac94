/*
 * Turns a transcript in English or French into expense items, and applies a spoken correction to
 * items already there, by rules alone. The text becomes tokens, number words are joined into
 * values, the sentence is cut into pieces around its amounts, and a Reader makes at most one item
 * of a piece. The steps share the tokens' `used` flag: one that recognises a currency, debt, date,
 * period, wallet or merchant marks its words, later steps pass over them, and the description is
 * built from what is left. The order of the steps is therefore part of the result. extract_items
 * then spreads what was said once over the other items, while apply_correction runs the same
 * finders on the correction and changes one item.
 */
#include "ai/extract.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

namespace quibra::ai {
namespace {

using namespace std::chrono;

// ---- text --------------------------------------------------------------------------

struct Token {
  // Kept for what the user gets to see, such as descriptions and names, while lookups and
  // comparisons go by the key.
  std::string text;  // as said (lower case, accents kept)
  std::string key;   // folded
  // Punctuation ends a run of description words and cannot be part of a matched phrase.
  bool punct = false;
  // Filled while reading the segment:
  std::optional<double> number;
  bool weak_number = false;  // "a", "one", "un": an article as often as a number
  bool digits = false;
  bool used = false;  // taken by an amount, currency, date, wallet, ...
};

// Works on bytes: ASCII goes through tolower, and a capital in the two-byte range led by 0xC3
// becomes small by adding 0x20 to its second byte, so "É" (C3 89) becomes "é" (C3 A9). Other bytes
// pass unchanged, and the length in bytes stays the same.
std::string lower_utf8(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char>(std::tolower(c));
    } else if (c == 0xC3 && i + 1 < s.size()) {
      unsigned char d = static_cast<unsigned char>(s[i + 1]);
      // 0x97 is the multiplication sign, which sits among the capitals without being a letter.
      if (d >= 0x80 && d <= 0x9E && d != 0x97)
        d = static_cast<unsigned char>(d + 0x20);  // À..Þ -> à..þ
      out += static_cast<char>(c);
      out += static_cast<char>(d);
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Knows small letters only, so the text has to be lowered first. A replacement is no longer than
// what it replaces: "é" shrinks from two bytes to one and "œ" stays at two. apply_replacements
// counts on folded text not being longer than the original.
std::string strip_accents(const std::string& s) {
  static const std::map<std::string, std::string> kMap = {
      {"à", "a"}, {"â", "a"}, {"ä", "a"}, {"á", "a"},  {"ç", "c"},  {"é", "e"},
      {"è", "e"}, {"ê", "e"}, {"ë", "e"}, {"î", "i"},  {"ï", "i"},  {"í", "i"},
      {"ô", "o"}, {"ö", "o"}, {"ó", "o"}, {"ù", "u"},  {"û", "u"},  {"ü", "u"},
      {"ú", "u"}, {"ÿ", "y"}, {"ñ", "n"}, {"œ", "oe"}, {"æ", "ae"}, {"’", "'"}};
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    bool done = false;
    // Three bytes are tried before two because the typographic apostrophe takes three; the
    // accented letters take two.
    for (std::size_t len : {3u, 2u}) {
      if (i + len > s.size()) continue;
      auto it = kMap.find(s.substr(i, len));
      if (it != kMap.end()) {
        out += it->second;
        i += len;
        done = true;
        break;
      }
    }
    if (!done) out += s[i++];
  }
  return out;
}

// Bytes from 0x80 up count as letters so that a multi-byte character is not cut in half. The euro
// sign and the typographic apostrophe pass this test too, which is why tokenize checks for them by
// name.
bool is_word_char(unsigned char c) {
  return std::isalnum(c) || c >= 0x80;
}

// The reverse of lower_utf8 for the first letter: "é" becomes "É" by taking 0x20 from its second
// byte. The division sign (B7) is left alone, and so is "ÿ", whose capital lies outside this
// range. An empty string comes back empty.
std::string capitalize(std::string s) {
  if (!s.empty() && static_cast<unsigned char>(s[0]) < 0x80)
    s[0] = static_cast<char>(std::toupper(s[0]));
  if (s.size() >= 2 && static_cast<unsigned char>(s[0]) == 0xC3) {
    unsigned char d = static_cast<unsigned char>(s[1]);
    if (d >= 0xA0 && d <= 0xBE && d != 0xB7) s[1] = static_cast<char>(d - 0x20);
  }
  return s;
}

// Numbers keep their separators ("12.50", "12,50", "1,000"); currency signs stand alone.
std::vector<Token> tokenize(const std::string& raw) {
  // Lowered once here, so text and key are both in small letters; capitalize gives names and
  // descriptions their capital back.
  std::string s = lower_utf8(raw);
  std::vector<Token> out;
  std::size_t i = 0;
  auto push = [&](std::string t, bool punct) {
    Token tok;
    // Must come before the next line, which moves the string away.
    tok.key = strip_accents(t);
    tok.text = std::move(t);
    tok.punct = punct;
    out.push_back(std::move(tok));
  };
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Tested before plain digits, which would break the day into three numbers. Only the shape is
    // checked here, ten characters of digits and dashes with dashes in the right places; whether
    // the day exists is left to parse_day.
    if (std::isdigit(c) && i + 10 <= s.size() && s[i + 4] == '-' && s[i + 7] == '-' &&
        std::all_of(
            s.begin() + static_cast<long>(i), s.begin() + static_cast<long>(i) + 10,
            [](char x) { return std::isdigit(static_cast<unsigned char>(x)) || x == '-'; })) {
      push(s.substr(i, 10), false);  // an ISO day
      i += 10;
    } else if (std::isdigit(c)) {
      // A dot or comma belongs to the number only when a digit follows. "12.50" is one token,
      // while in "50." the full stop stays behind and can end the sentence.
      std::size_t j = i;
      while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) ||
                              ((s[j] == '.' || s[j] == ',') && j + 1 < s.size() &&
                               std::isdigit(static_cast<unsigned char>(s[j + 1])))))
        ++j;
      // "3rd", "15th", "1er": ordinals keep their suffix
      std::size_t k = j;
      while (k < s.size() && std::isalpha(static_cast<unsigned char>(s[k]))) ++k;
      // "15th" stays one token, which join_numbers leaves without a value, so it can be read as a
      // day. Other letters are cut off: "5km" gives "5" and "km".
      std::string suffix = s.substr(j, k - j);
      if (suffix == "st" || suffix == "nd" || suffix == "rd" || suffix == "th" || suffix == "er" ||
          suffix == "e" || suffix == "eme") {
        push(s.substr(i, k - i), false);
        i = k;
      } else {
        push(s.substr(i, j - i), false);
        i = j;
      }
    } else if (c == '$' || c == '#') {
      push(std::string(1, s[i]), false);
      ++i;
    } else if (s.compare(i, 3, "€") == 0 || s.compare(i, 2, "£") == 0) {
      std::size_t len = s.compare(i, 3, "€") == 0 ? 3 : 2;
      push(s.substr(i, len), false);
      i += len;
    } else if (s.compare(i, 3, "’") == 0) {
      i += 3;  // "j’ai" reads as "j ai"
    } else if (is_word_char(c)) {
      std::size_t j = i;
      // Stops at a euro sign or a typographic apostrophe, whose bytes would otherwise count as
      // letters: "j’ai" has to end after "j".
      while (j < s.size() && is_word_char(static_cast<unsigned char>(s[j])) &&
             !(s.compare(j, 3, "€") == 0 || s.compare(j, 3, "’") == 0))
        ++j;
      push(s.substr(i, j - i), false);
      i = j;
    } else if (c == ',' || c == '.' || c == ';' || c == '!' || c == '?' || c == ':') {
      push(std::string(1, s[i]), true);
      ++i;
    } else {
      ++i;  // spaces, apostrophes, hyphens ("vingt-deux" is two words)
    }
  }
  return out;
}

// ---- words -------------------------------------------------------------------------

const std::map<std::string, int> kNumberWords = {
    {"zero", 0},        {"one", 1},           {"two", 2},        {"three", 3},     {"four", 4},
    {"five", 5},        {"six", 6},           {"seven", 7},      {"eight", 8},     {"nine", 9},
    {"ten", 10},        {"eleven", 11},       {"twelve", 12},    {"thirteen", 13}, {"fourteen", 14},
    {"fifteen", 15},    {"sixteen", 16},      {"seventeen", 17}, {"eighteen", 18}, {"nineteen", 19},
    {"twenty", 20},     {"thirty", 30},       {"forty", 40},     {"fourty", 40},   {"fifty", 50},
    {"sixty", 60},      {"seventy", 70},      {"eighty", 80},    {"ninety", 90},   {"hundred", 100},
    {"thousand", 1000}, {"million", 1000000}, {"un", 1},         {"une", 1},       {"deux", 2},
    {"trois", 3},       {"quatre", 4},        {"cinq", 5},       {"sept", 7},      {"huit", 8},
    {"neuf", 9},        {"dix", 10},          {"onze", 11},      {"douze", 12},    {"treize", 13},
    {"quatorze", 14},   {"quinze", 15},       {"seize", 16},     {"vingt", 20},    {"vingts", 20},
    {"trente", 30},     {"quarante", 40},     {"cinquante", 50}, {"soixante", 60}, {"cent", 100},
    {"cents", 100},     {"mille", 1000},      {"mil", 1000}};
// "six" is spelled the same in both languages.

const std::set<std::string> kWeakNumbers = {"one", "un", "une", "a"};

// Positions counted from one, with -1 for the last. apply_correction uses them to find the item a
// correction speaks of.
const std::map<std::string, int> kOrdinals = {
    {"first", 1},    {"second", 2},   {"third", 3},     {"fourth", 4},    {"fifth", 5},
    {"sixth", 6},    {"last", -1},    {"premier", 1},   {"premiere", 1},  {"deuxieme", 2},
    {"second", 2},   {"seconde", 2},  {"troisieme", 3}, {"quatrieme", 4}, {"cinquieme", 5},
    {"dernier", -1}, {"derniere", -1}};

// Keys are folded ("fevrier", "aout"), so they have to be looked up with a token's key and not
// with its text.
const std::map<std::string, int> kMonths = {
    {"january", 1},   {"february", 2},  {"march", 3},     {"april", 4},     {"may", 5},
    {"june", 6},      {"july", 7},      {"august", 8},    {"september", 9}, {"october", 10},
    {"november", 11}, {"december", 12}, {"janvier", 1},   {"fevrier", 2},   {"mars", 3},
    {"avril", 4},     {"mai", 5},       {"juin", 6},      {"juillet", 7},   {"aout", 8},
    {"septembre", 9}, {"octobre", 10},  {"novembre", 11}, {"decembre", 12}};

// Sunday is 0, as in std::chrono's weekday::c_encoding, since date_at subtracts the two from each
// other.
const std::map<std::string, unsigned> kWeekdays = {
    {"sunday", 0},   {"monday", 1},   {"tuesday", 2},  {"wednesday", 3}, {"thursday", 4},
    {"friday", 5},   {"saturday", 6}, {"dimanche", 0}, {"lundi", 1},     {"mardi", 2},
    {"mercredi", 3}, {"jeudi", 4},    {"vendredi", 5}, {"samedi", 6}};

// Trimmed from both ends of a description but kept inside it, so "for a cup of tea" becomes "cup
// of tea". The same set stops a merchant's name, refuses a word as a person, and keeps a
// correction from picking an item by such a word.
const std::set<std::string> kEdgeFillers = {
    "for",   "on",   "of",   "the",  "a",      "an",      "my",     "to",    "at",     "with",
    "and",   "i",    "we",   "paid", "spent",  "bought",  "pay",    "buy",   "spend",  "got",
    "it",    "was",  "is",   "that", "this",   "cost",    "costs",  "just",  "also",   "then",
    "so",    "ok",   "okay", "um",   "uh",     "in",      "from",   "by",    "today",  "pour",
    "de",    "du",   "des",  "le",   "la",     "les",     "l",      "d",     "un",     "une",
    "et",    "j",    "ai",   "paye", "payee",  "depense", "achete", "avec",  "en",     "au",
    "aux",   "mon",  "ma",   "mes",  "puis",   "aussi",   "euh",    "c",     "etait",  "ca",
    "coute", "pris", "fait", "some", "me",     "amount",  "of",     "about", "around", "environ",
    "was",   "were", "did",  "have", "had",    "has",     "which",  "que",   "qui",    "est",
    "sur",   "dans", "par",  "plus", "ensuite"};

// Words that end a merchant's name. "Lunch at work" names no merchant, and because nothing is
// marked the description stays "Lunch at work".
const std::set<std::string> kPlaces = {
    "home",        "work",        "office",  "restaurant", "supermarket", "market",    "store",
    "shop",        "mall",        "cafe",    "station",    "airport",     "pharmacy",  "gym",
    "school",      "hospital",    "doctor",  "bakery",     "maison",      "travail",   "bureau",
    "marche",      "supermarche", "magasin", "gare",       "aeroport",    "pharmacie", "cinema",
    "boulangerie", "ecole",       "hopital", "the",        "le",          "la",        "les",
    "my",          "mon",         "ma"};

// Votes for French in language_of when the request's language code decides nothing. Folded, as the
// words counted there are.
const std::set<std::string> kFrenchWords = {
    "j",     "ai",   "je",    "pour", "et",   "euros",   "dirhams",  "hier",   "aujourd",  "le",
    "la",    "les",  "des",   "du",   "un",   "une",     "dois",     "chaque", "mois",     "avec",
    "au",    "chez", "mon",   "ma",   "paye", "depense", "ce",       "matin",  "soir",     "deux",
    "trois", "cent", "vingt", "non",  "c",    "etait",   "supprime", "change", "categorie"};

// Common spending words, each tied to the ideas a category name or description may use.
const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> kConcepts = {
    {{"food", "dining", "restaurant", "restaurants", "cafe", "cafes", "snacks", "takeaway"},
     {"restaurant", "dinner",   "lunch", "breakfast", "brunch", "coffee", "cafe",  "pizza",
      "burger",     "sandwich", "snack", "takeaway",  "meal",   "drinks", "tea",   "sushi",
      "diner",      "dejeuner", "repas", "resto",     "glace",  "kebab",  "tacos", "the"}},
    {{"groceries", "grocery", "supermarket", "market"},
     {"groceries", "grocery",     "supermarket", "market",     "carrefour", "marjane", "courses",
      "epicerie",  "supermarche", "marche",      "vegetables", "fruit",     "fruits",  "legumes",
      "milk",      "bread",       "lait",        "pain",       "eggs",      "meat",    "viande"}},
    {{"transport", "taxi", "fuel", "parking", "public"},
     {"taxi",      "uber",  "careem",  "bus",      "train",   "metro",  "tram",
      "fuel",      "gas",   "petrol",  "gasoline", "parking", "toll",   "essence",
      "carburant", "peage", "flight",  "plane",    "avion",   "ticket", "billet",
      "transport", "car",   "voiture", "tgv"}},
    {{"housing", "bills", "rent", "electricity", "water", "internet", "phone"},
     {"rent",        "electricity", "water",        "internet",   "phone", "wifi",      "loyer",
      "electricite", "eau",         "facture",      "bill",       "bills", "telephone", "mobile",
      "fibre",       "fiber",       "subscription", "abonnement", "gaz",   "heating"}},
    {{"shopping", "clothes", "electronics", "purchases"},
     {"clothes", "shoes", "shirt", "jacket", "jeans", "dress", "electronics", "laptop",
      "headphones", "vetements", "chaussures", "amazon", "zara", "gift", "cadeau", "shopping"}},
    {{"health", "pharmacy", "doctor", "insurance"},
     {"pharmacy", "doctor", "medicine", "medicines", "dentist", "hospital", "insurance",
      "pharmacie", "medecin", "medicaments", "dentiste", "hopital", "assurance", "pills", "clinic",
      "clinique"}},
    {{"entertainment", "cinema", "streaming", "games", "outings"},
     {"cinema", "movie", "movies", "netflix", "spotify", "concert", "games", "game", "streaming",
      "film", "sortie", "spectacle", "theatre", "theater", "museum", "musee", "bowling", "show"}}};

// Only good for comparing, with both sides passed through it: "courses" becomes "course" in the
// list and in the sentence alike. Words of three letters ("gas", "bus") and words in "ss"
// ("dress") stay as they are.
std::string singular(const std::string& w) {
  if (w.size() > 3 && w.back() == 's' && w[w.size() - 2] != 's') return w.substr(0, w.size() - 1);
  return w;
}

// ---- dates ---------------------------------------------------------------------------

std::optional<year_month_day> parse_day(const std::string& s) {
  // Reads exactly ten characters. The trailing %c catches leftovers: a day written with single
  // digits and padded with other characters fills a fourth field and is refused. Days the calendar
  // lacks, such as 30 February, are refused as well.
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if (s.size() != 10 || std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3)
    return std::nullopt;
  year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
  if (!ymd.ok()) return std::nullopt;
  return ymd;
}

std::string format_day(year_month_day d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return buf;
}

day last_day_of_month(year y, month m) {
  return year_month_day_last{y, month_day_last{m}}.day();
}

// Goes through a count of days, so month and year ends roll over: a day before 1 March is the last
// of February, leap years included.
year_month_day add_days(year_month_day d, int n) {
  return year_month_day{sys_days{d} + days{n}};
}

// A day named without its year: the latest one not after today, or for a due date the next one.
year_month_day day_in_year(year_month_day today, unsigned m, unsigned d, bool future) {
  // Seen from 10 March, "march 20" is last year's when looking back and this year's when looking
  // ahead, while "march 3" is this year's when looking back and next year's when looking ahead.
  // Before the comparison, a day the month lacks falls to its last one: "april 31" becomes 30
  // April.
  year_month_day c{today.year(), month{m}, day{d}};
  if (!c.ok())
    c = year_month_day{today.year(), month{m}, last_day_of_month(today.year(), month{m})};
  if (!future && sys_days{c} > sys_days{today})
    c = year_month_day{c.year() - years{1}, c.month(), c.day()};
  if (future && sys_days{c} < sys_days{today})
    c = year_month_day{c.year() + years{1}, c.month(), c.day()};
  // Changing the year can turn 29 February into a day that does not exist; it then becomes the
  // 28th.
  if (!c.ok()) c = year_month_day{c.year(), c.month(), last_day_of_month(c.year(), c.month())};
  return c;
}

struct Segment {
  std::vector<Token> tokens;
  // Articles and a bare "one" do not count, so "one coffee" does not pass for a piece with a price
  // of its own.
  bool has_amount() const {
    for (const auto& t : tokens)
      if (t.number && !t.weak_number) return true;
    return false;
  }
};

// Compares the folded key, so the words given have to be in small letters without accents.
bool is(const Token& t, std::initializer_list<const char*> keys) {
  for (const char* k : keys)
    if (t.key == k) return true;
  return false;
}

// ---- numbers -------------------------------------------------------------------------

std::optional<double> digits_value(const std::string& s) {
  std::string t = s;
  // "1,000" and "1.000" group thousands; "12,50" and "12.5" are decimals.
  auto sep = t.find_last_of(".,");
  // The last separator decides. Three digits after it mean thousands: "1,000" is 1000 and
  // "1,234,567" is 1234567. Any other count makes it the decimal point, and earlier separators are
  // dropped: "12,50" is 12.5 and "1,234.56" is 1234.56.
  if (sep != std::string::npos) {
    std::size_t after = t.size() - sep - 1;
    std::string left = t.substr(0, sep);
    left.erase(
        std::remove_if(left.begin(), left.end(), [](char c) { return c == ',' || c == '.'; }),
        left.end());
    if (after == 3 && t.find_first_of(".,") == sep && left.size() <= 3)
      return std::stod(left + t.substr(sep + 1));
    if (after == 3) return std::stod(left + t.substr(sep + 1));
    return std::stod(left + "." + t.substr(sep + 1));
  }
  if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0]))) return std::nullopt;
  return std::stod(t);
}

bool number_word(const Token& t) {
  return kNumberWords.count(t.key) > 0;
}

// Joins number words ("deux cent quarante", "two hundred and forty", "quatre-vingt-dix",
// "twelve point five") into one token holding the value.
std::vector<Token> join_numbers(std::vector<Token> in) {
  std::vector<Token> out;
  for (std::size_t i = 0; i < in.size();) {
    Token& t = in[i];
    // Digits and separators only. Ordinals such as "3rd" and ISO days are not joined and go on as
    // words, for date_at to read.
    bool is_digits = !t.punct && std::isdigit(static_cast<unsigned char>(t.key[0])) &&
                     t.key.find_first_not_of("0123456789.,") == std::string::npos;
    // "a" begins a number only in "a hundred" or "a thousand"; elsewhere it stays an article.
    bool starts_words = number_word(t) || (t.key == "a" && i + 1 < in.size() &&
                                           is(in[i + 1], {"hundred", "thousand"}));
    if (!is_digits && !starts_words) {
      out.push_back(std::move(t));
      ++i;
      continue;
    }
    // `total` holds the thousands and millions already closed, `current` the group being built,
    // and the value is their sum. "Two thousand five hundred": 2, then total 2000 with current
    // back at 0, then 5, then 500, which makes 2500.
    double total = 0, current = 0;
    std::string text;
    std::size_t j = i;
    bool any_word = false;
    // Digits may be followed by number words: "20 thousand" is 20000. A second group of digits is
    // no number word and starts a token of its own.
    if (is_digits) {
      current = *digits_value(t.key);
      text = t.text;
      j = i + 1;
    }
    while (j < in.size()) {
      const Token& w = in[j];
      std::string key = w.key;
      if (key == "a" && !any_word && !is_digits && j + 1 < in.size() &&
          is(in[j + 1], {"hundred", "thousand"})) {
        current = 1;
        text += (text.empty() ? "" : " ") + w.text;
        ++j;
        continue;
      }
      if ((key == "and" || key == "et") && (any_word || is_digits) && j + 1 < in.size() &&
          number_word(in[j + 1])) {
        int next = kNumberWords.at(in[j + 1].key);
        double part = std::fmod(current, 100);
        // The "and" is swallowed only where the next word can complete the number. "Hundred and
        // forty" joins because the last two places are empty, "twenty and five" because the unit
        // is. "Twelve and five" stays two numbers, and the "and" is left for split to cut at.
        if (next < 100 &&
            ((part == 0 && current > 0) || (next < 10 && std::fmod(part, 10) == 0 && part >= 20))) {
          text += " " + w.text;
          ++j;
          continue;
        }
        break;
      }
      if ((key == "point" || key == "virgule") && (any_word || is_digits) && j + 1 < in.size() &&
          (number_word(in[j + 1]) || std::isdigit(static_cast<unsigned char>(in[j + 1].key[0])))) {
        // decimals read digit by digit, or as one group ("point five zero", "virgule cinquante")
        std::string decimals;
        std::size_t k = j + 1;
        while (k < in.size()) {
          if (std::isdigit(static_cast<unsigned char>(in[k].key[0])) &&
              in[k].key.find_first_not_of("0123456789") == std::string::npos) {
            decimals += in[k].key;
          } else if (number_word(in[k]) && kNumberWords.at(in[k].key) < 100) {
            int v = kNumberWords.at(in[k].key);
            // Single digits are strung together, two at most: "five zero" gives "50". A larger
            // number counts as the whole group, with a unit after a ten added to it, so "twenty
            // five" gives "25".
            if (v < 10 && decimals.size() < 2) {
              decimals += std::to_string(v);
            } else if (decimals.empty()) {
              decimals = std::to_string(v);
              if (k + 1 < in.size() && number_word(in[k + 1]) &&
                  kNumberWords.at(in[k + 1].key) < 10 && v >= 20) {
                decimals = std::to_string(v + kNumberWords.at(in[k + 1].key));
                ++k;
              }
              ++k;
              break;
            } else {
              break;
            }
          } else {
            break;
          }
          ++k;
        }
        // The digits go behind "0." as text, so a leading zero keeps its place: "point zero five"
        // adds 0.05. A decimal part ends the number, hence the break below.
        current += std::stod("0." + decimals);
        for (std::size_t x = j; x < k; ++x) text += " " + in[x].text;
        j = k;
        break;
      }
      if (!number_word(w)) break;
      int v = kNumberWords.at(key);
      double part = std::fmod(current, 100);
      if (v == 100) {
        if (std::fmod(current, 1000) >= 100 && any_word) break;  // "two hundred hundred"
        // Multiplies only what lies below a thousand: "two hundred" goes from 2 to 200. With
        // nothing there yet the word stands for 100 by itself.
        current = (std::fmod(current, 1000) == 0
                       ? current + 100
                       : current - std::fmod(current, 1000) + std::fmod(current, 1000) * 100);
        if (current == 0) current = 100;
      } else if (v == 1000 || v == 1000000) {
        // A bare "mille" or "thousand" counts as one thousand. The group is closed here, so the
        // words after it start again from zero.
        total += (current == 0 ? 1 : current) * v;
        current = 0;
      } else if (v == 20 && part == 4 && (any_word || current > 0)) {
        // Four followed by twenty turns into 80, on which "dix" builds 90 and "sept" after that
        // 97. Without this case the twenty would end the number at 4.
        current = current - 4 + 80;  // quatre-vingt
      } else if (current == 0 && total == 0 && !any_word && !is_digits) {
        current = v;
      } else if (v < 10 && std::fmod(part, 10) == 0 && (part > 0 || current > 0 || total > 0)) {
        if (part == 0 && current > 0 && std::fmod(current, 100) == 0) {
          current += v;
        } else if (part >= 20 ||
                   (part == 10 && (key == "sept" || key == "huit" || key == "neuf"))) {
          // A unit fits on a ten from twenty up, or in French on "dix" for 17 to 19. "Ten five"
          // fits neither and stays two numbers.
          current += v;  // "twenty five", "dix-sept"
        } else if (part == 0) {
          current += v;
        } else {
          break;
        }
      } else if (v >= 10 && v < 20 && (part == 0 || part == 60 || part == 80)) {
        // Ten to nineteen may follow an empty last two places ("cent quinze", 115) and also 60 or
        // 80, as French counts: "soixante quinze" is 75 and "quatre-vingt onze" is 91.
        current += v;
      } else if (v >= 20 && v < 100 && part == 0) {
        current += v;
      } else {
        // The word does not continue this number. It is not consumed, so the outer loop starts the
        // next number with it.
        break;
      }
      any_word = true;
      text += (text.empty() ? "" : " ") + w.text;
      ++j;
    }
    // One token now stands for several words and keeps them as its text and key, so
    // apply_correction can rebuild the sentence from the tokens and a rule such as "every three
    // months" can still match "three".
    Token n;
    n.text = text;
    n.key = strip_accents(text);
    n.number = total + current;
    n.digits = is_digits && !any_word;
    // Weak only when the whole number is the single word "one", "un" or "une". "Twenty one" is an
    // ordinary number, and so is the digit 1.
    n.weak_number = !is_digits && j == i + 1 && kWeakNumbers.count(t.key);
    out.push_back(std::move(n));
    i = j;
  }
  return out;
}

// ---- the pieces of one sentence ---------------------------------------------------------

struct Reader {
  // Held by reference: the request has to outlive the Reader.
  const Request& request;
  // Chooses the wording of made-up descriptions, and settles words that fold alike in the two
  // languages, such as the French "à" and "thé".
  Language language;
  year_month_day today;

  // Currency phrases, longest first: spoken forms, codes, symbols.
  std::vector<std::pair<std::vector<std::string>, std::string>> currency_phrases() const {
    std::vector<std::pair<std::vector<std::string>, std::string>> out;
    auto add = [&](const std::string& phrase, const std::string& code) {
      // words_of folds the phrase, so it can be compared with the tokens' keys.
      auto w = words_of(phrase);
      if (!w.empty()) out.push_back({w, code});
    };
    for (const auto& c : request.currencies) {
      for (const auto& f : c.spoken_forms) {
        add(f, c.code);
        // The plural is added by hand because matches_at compares whole words: "euro" alone would
        // not match "euros".
        if (!f.empty() && f.back() != 's') add(f + "s", c.code);
      }
      add(c.code, c.code);
      add(c.display_name, c.code);
      if (!c.display_name.empty()) add(c.display_name + "s", c.code);
      // Goes through the same tokenizer as the sentence, so a "€" in the request and a "€" in the
      // transcript give the same key.
      if (!c.symbol.empty()) {
        Token sym;
        auto toks = tokenize(c.symbol);
        std::vector<std::string> keys;
        for (auto& t : toks) keys.push_back(t.key);
        if (!keys.empty()) out.push_back({keys, c.code});
      }
    }
    // The longest phrase has to be tried first, or "dollars" would match inside a longer name and
    // leave its other words to the description. The sort is stable, so of two currencies sharing a
    // phrase the one listed first in the request wins.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    return out;
  }

  // The words must stand next to each other and be free. A taken word breaks the match, which
  // keeps two finders from reading the same words twice.
  static bool matches_at(const std::vector<Token>& toks, std::size_t i,
                         const std::vector<std::string>& phrase) {
    if (i + phrase.size() > toks.size()) return false;
    for (std::size_t k = 0; k < phrase.size(); ++k)
      if (toks[i + k].used || toks[i + k].punct || toks[i + k].key != phrase[k]) return false;
    return true;
  }

  // The first currency of the request, or an empty code when it lists none.
  std::string default_currency() const {
    return request.currencies.empty() ? "" : request.currencies.front().code;
  }

  // Marks the currency words; answers the code of the first one heard, and where it was.
  std::pair<std::string, std::vector<std::size_t>> find_currencies(std::vector<Token>& toks) const {
    auto phrases = currency_phrases();
    std::string first;
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < toks.size(); ++i) {
      // A joined number is not a currency, whatever its words are.
      if (toks[i].number) continue;
      for (const auto& [phrase, code] : phrases) {
        if (!matches_at(toks, i, phrase)) continue;
        for (std::size_t k = 0; k < phrase.size(); ++k) toks[i + k].used = true;
        if (first.empty()) first = code;
        // The places where the currencies start. read compares them with the places of the numbers
        // to tell a price from a quantity.
        at.push_back(i);
        break;
      }
    }
    return {first, at};
  }

  struct DateHit {
    std::size_t begin, end;  // token range
    year_month_day day;
    // Set for the day a debt has to be paid back, which goes to the item's due date and not to its
    // date.
    bool due = false;
  };

  // Reads one date phrase starting at i; future decides which way a bare weekday goes.
  std::optional<std::pair<std::size_t, year_month_day>> date_at(const std::vector<Token>& t,
                                                                std::size_t i, bool future) const {
    // Answers an empty string beyond the end and for words already taken, so the phrases below can
    // look ahead without checking bounds.
    auto key = [&](std::size_t k) -> std::string {
      return k < t.size() && !t[k].used ? t[k].key : std::string();
    };
    std::string w = key(i);
    if (w.empty()) return std::nullopt;
    if (w == "today" || w == "tonight") return std::pair{i + 1, today};
    // The apostrophe splits "aujourd'hui" into two tokens, and both are taken when the second is
    // there.
    if (w == "aujourd") return std::pair{key(i + 1) == "hui" ? i + 2 : i + 1, today};
    if (w == "yesterday" || w == "hier") return std::pair{i + 1, add_days(today, -1)};
    if (w == "avant" && key(i + 1) == "hier") return std::pair{i + 2, add_days(today, -2)};
    if (w == "tomorrow" || w == "demain") return std::pair{i + 1, add_days(today, 1)};
    if (w == "day" && key(i + 1) == "before" && key(i + 2) == "yesterday")
      return std::pair{i + 3, add_days(today, -2)};
    if ((w == "this" || w == "ce" || w == "cet" || w == "cette") &&
        (key(i + 1) == "morning" || key(i + 1) == "afternoon" || key(i + 1) == "evening" ||
         key(i + 1) == "matin" || key(i + 1) == "soir" || key(i + 1) == "midi" ||
         key(i + 1) == "apres"))
      return std::pair{key(i + 2) == "midi" ? i + 3 : i + 2, today};
    if (w == "last" && (key(i + 1) == "night")) return std::pair{i + 2, add_days(today, -1)};
    if (w == "hier" || (w == "la" && key(i + 1) == "veille"))
      return std::pair{i + 2, add_days(today, -1)};
    // "3 days ago", "il y a 3 jours"
    if (t[i].number && (key(i + 1) == "days" || key(i + 1) == "day") && key(i + 2) == "ago")
      return std::pair{i + 3, add_days(today, -static_cast<int>(*t[i].number))};
    if (w == "il" && key(i + 1) == "y" && key(i + 2) == "a" && i + 3 < t.size() &&
        t[i + 3].number && (key(i + 4) == "jours" || key(i + 4) == "jour"))
      return std::pair{i + 5, add_days(today, -static_cast<int>(*t[i + 3].number))};
    // weekdays: "last monday", "lundi dernier", "next friday", "on friday"
    auto weekday_day = [&](unsigned wd, int direction) {
      // Counts round the week. On a Wednesday (3), "monday" (1) looking back is (3+7-1) % 7 = 2
      // days ago, and "friday" (5) looking ahead is (5+7-3) % 7 = 2 days on. The weekday of today
      // itself gives 0 and is moved a full week, so it does not mean today.
      unsigned now = weekday{sys_days{today}}.c_encoding();
      if (direction < 0) {
        int back = static_cast<int>((now + 7 - wd) % 7);
        if (back == 0) back = 7;
        return add_days(today, -back);
      }
      int ahead = static_cast<int>((wd + 7 - now) % 7);
      if (ahead == 0) ahead = 7;
      return add_days(today, ahead);
    };
    if ((w == "last" || w == "next") && kWeekdays.count(key(i + 1)))
      return std::pair{i + 2, weekday_day(kWeekdays.at(key(i + 1)), w == "last" ? -1 : 1)};
    if (kWeekdays.count(w)) {
      // A bare weekday goes the way the caller asks. "Dernier", "passé" and "prochain" after it
      // overrule that and are taken along with it.
      int dir = future ? 1 : -1;
      std::size_t end = i + 1;
      if (key(i + 1) == "dernier") dir = -1, end = i + 2;
      if (key(i + 1) == "prochain") dir = 1, end = i + 2;
      if (key(i + 1) == "passe") dir = -1, end = i + 2;
      return std::pair{end, weekday_day(kWeekdays.at(w), dir)};
    }
    // ISO day
    if (auto iso = parse_day(w); iso && t[i].number == std::nullopt) return std::pair{i + 1, *iso};
    // "march 3", "march 3rd", "3 march", "3rd of march", "le 3 mars", "the 15th"
    auto day_number = [&](std::size_t k) -> std::optional<unsigned> {
      // A day is a whole number from 1 to 31, an ordinal in digits such as "15th", or "premier"
      // and "first". The limit of two leading digits keeps longer digit runs out.
      if (k >= t.size() || t[k].used) return std::nullopt;
      if (t[k].number && *t[k].number >= 1 && *t[k].number <= 31 &&
          std::floor(*t[k].number) == *t[k].number)
        return static_cast<unsigned>(*t[k].number);
      std::string k2 = t[k].key;
      std::size_t n = 0;
      while (n < k2.size() && std::isdigit(static_cast<unsigned char>(k2[n]))) ++n;
      if (n > 0 && n <= 2 && n < k2.size()) {
        unsigned v = static_cast<unsigned>(std::stoi(k2.substr(0, n)));
        if (v >= 1 && v <= 31) return v;
      }
      if (k2 == "premier" || k2 == "first") return 1u;
      return std::nullopt;
    };
    auto with_year = [&](std::size_t k,
                         year_month_day d) -> std::pair<std::size_t, year_month_day> {
      // A number from 1990 to 2100 right after the day and month is their year and is taken with
      // them. Otherwise the date keeps the year day_in_year gave it, and the number stays free.
      if (k < t.size() && t[k].number && *t[k].number >= 1990 && *t[k].number <= 2100) {
        year_month_day y{year{static_cast<int>(*t[k].number)}, d.month(), d.day()};
        if (y.ok()) return {k + 1, y};
      }
      return {k, d};
    };
    // A month needs a day after it; "may" or "march" alone stays an ordinary word.
    if (kMonths.count(w)) {
      if (auto d = day_number(i + 1)) {
        auto m = static_cast<unsigned>(kMonths.at(w));
        return with_year(i + 2, day_in_year(today, m, *d, future));
      }
    }
    if (auto d = day_number(i)) {
      std::size_t k = i + 1;
      if (key(k) == "of") ++k;
      if (kMonths.count(key(k))) {
        auto m = static_cast<unsigned>(kMonths.at(key(k)));
        return with_year(k + 1, day_in_year(today, m, *d, future));
      }
      // "15th" and the spoken "fifteen" count as ordinals, bare digits do not. Without a month,
      // "the 15" is therefore no date, and its number can still be the amount.
      bool ordinal = !t[i].number || t[i].key.find_first_not_of("0123456789") != std::string::npos;
      // "the nine euros" is an amount: its currency, already taken, follows it.
      bool priced = i + 1 < t.size() && t[i + 1].used;
      if (ordinal && !priced && i > 0 && (t[i - 1].key == "the" || t[i - 1].key == "le")) {
        // "the 15th" of this month, or of the month around it
        year_month_day d0{today.year(), today.month(), day{*d}};
        if (!d0.ok()) return std::nullopt;
        if (!future && sys_days{d0} > sys_days{today})
          d0 =
              year_month_day{sys_days{year_month_day{d0.year(), d0.month() - months{1}, d0.day()}}};
        if (future && sys_days{d0} < sys_days{today})
          d0 =
              year_month_day{sys_days{year_month_day{d0.year(), d0.month() + months{1}, d0.day()}}};
        return std::pair{k, d0};
      }
    }
    return std::nullopt;
  }

  // Walks from left to right, reading a date first as one in the past and then as one behind a
  // lead word. Since "by" is met before the "friday" it introduces, that Friday is read looking
  // ahead. The words of a date are marked, which keeps the 3 of "march 3" from becoming the
  // amount.
  std::vector<DateHit> find_dates(std::vector<Token>& toks, bool debt) const {
    std::vector<DateHit> out;
    for (std::size_t i = 0; i < toks.size(); ++i) {
      if (toks[i].used || toks[i].punct) continue;
      bool due = false;
      std::size_t start = i;
      if (auto plain = date_at(toks, i, false)) {
        for (std::size_t x = i; x < plain->first; ++x) toks[x].used = true;
        out.push_back(DateHit{i, plain->first, plain->second, false});
        // One short of the end, since the loop adds one.
        i = plain->first - 1;
        continue;
      }
      // "due on friday", "by friday", "before the 15th", "avant vendredi", "pour le 3 mars"
      std::size_t k = i;
      if (is(toks[k], {"due", "by", "before", "until", "avant", "d", "rembourser", "repay",
                       "payback", "echeance"})) {
        // Behind one of these words the day lies ahead. Linking words are stepped over first, so
        // "due back on friday" reaches "friday".
        due = true;
        ++k;
        while (k < toks.size() &&
               is(toks[k], {"on", "le", "the", "ici", "back", "by", "pour", "for", "before"}))
          ++k;
      }
      if (k >= toks.size()) break;
      bool lead_on = false;
      // "on" or "le" in front of a day is taken together with it; the reading itself starts one
      // word later.
      if (!due && is(toks[k], {"on", "le", "last", "the"}))
        lead_on = toks[k].key == "on" || toks[k].key == "le";
      auto hit = date_at(toks, lead_on ? k + 1 : k, due);
      if (!hit && lead_on) hit = std::nullopt;
      if (!hit && !lead_on && !due) continue;
      if (!hit) continue;
      // The day was already read as lying ahead, and that stays; only the mark is dropped, so it
      // becomes the item's date.
      if (due && !debt) due = false;  // "due on friday" said of a payment still dates it
      std::size_t end = hit->first;
      // Marks from the lead word on, so that neither "by" nor "on" is left in the description.
      for (std::size_t x = start; x < end; ++x) toks[x].used = true;
      out.push_back(DateHit{start, end, hit->second, due});
      i = end - 1;
    }
    return out;
  }

  struct Recurrence {
    bool found = false;
    // "weekly", "monthly", "quarterly" or "yearly". find_recurrence does not leave it empty once a
    // recurrence was found.
    std::string frequency;
  };

  Recurrence find_recurrence(std::vector<Token>& t) const {
    struct Rule {
      std::vector<std::string> words;
      const char* frequency;  // null: recurring, period not said here
    };
    static const std::vector<Rule> kRules = {{{"every", "three", "months"}, "quarterly"},
                                             {{"every", "3", "months"}, "quarterly"},
                                             {{"tous", "les", "trois", "mois"}, "quarterly"},
                                             {{"tous", "les", "3", "mois"}, "quarterly"},
                                             {{"every", "quarter"}, "quarterly"},
                                             {{"each", "quarter"}, "quarterly"},
                                             {{"quarterly"}, "quarterly"},
                                             {{"chaque", "trimestre"}, "quarterly"},
                                             {{"par", "trimestre"}, "quarterly"},
                                             {{"trimestriel"}, "quarterly"},
                                             {{"trimestrielle"}, "quarterly"},
                                             {{"every", "week"}, "weekly"},
                                             {{"each", "week"}, "weekly"},
                                             {{"per", "week"}, "weekly"},
                                             {{"a", "week"}, "weekly"},
                                             {{"weekly"}, "weekly"},
                                             {{"chaque", "semaine"}, "weekly"},
                                             {{"toutes", "les", "semaines"}, "weekly"},
                                             {{"par", "semaine"}, "weekly"},
                                             {{"hebdomadaire"}, "weekly"},
                                             {{"every", "year"}, "yearly"},
                                             {{"each", "year"}, "yearly"},
                                             {{"per", "year"}, "yearly"},
                                             {{"a", "year"}, "yearly"},
                                             {{"yearly"}, "yearly"},
                                             {{"annually"}, "yearly"},
                                             {{"annual"}, "yearly"},
                                             {{"chaque", "annee"}, "yearly"},
                                             {{"tous", "les", "ans"}, "yearly"},
                                             {{"par", "an"}, "yearly"},
                                             {{"annuel"}, "yearly"},
                                             {{"annuelle"}, "yearly"},
                                             {{"every", "month"}, "monthly"},
                                             {{"each", "month"}, "monthly"},
                                             {{"per", "month"}, "monthly"},
                                             {{"a", "month"}, "monthly"},
                                             {{"monthly"}, "monthly"},
                                             {{"chaque", "mois"}, "monthly"},
                                             {{"tous", "les", "mois"}, "monthly"},
                                             {{"par", "mois"}, "monthly"},
                                             {{"mensuel"}, "monthly"},
                                             {{"mensuelle"}, "monthly"},
                                             {{"recurring"}, nullptr},
                                             {{"recurrent"}, nullptr},
                                             {{"recurrente"}, nullptr},
                                             {{"repeating"}, nullptr}};
    Recurrence r;
    for (std::size_t i = 0; i < t.size(); ++i) {
      for (const auto& rule : kRules) {
        if (!matches_at(t, i, rule.words) &&
            !(rule.words.size() > 1 && rule.words[1] == "3" && i + 2 < t.size() &&
              t[i + 1].number && *t[i + 1].number == 3 && t[i].key == rule.words[0] &&
              t[i + 2].key == rule.words[2]))
          continue;
        // Taken as well so that "month" does not reach the description. The number in "every 3
        // months" goes with it and can no longer be picked as the amount.
        for (std::size_t k = 0; k < rule.words.size(); ++k) t[i + k].used = true;
        r.found = true;
        // The first period said wins. "Recurring" has none of its own, so in "recurring, every
        // week" the later words fill it in.
        if (rule.frequency && r.frequency.empty()) r.frequency = rule.frequency;
        break;
      }
    }
    // Recurring without a period counts as monthly.
    if (r.found && r.frequency.empty()) r.frequency = "monthly";
    return r;
  }

  // Scores each category against the words said, numbers aside. A word of its name or its id is
  // worth 6, a word of its description 3, and a related word from kConcepts 3 or 1. With a
  // category named "Groceries", "milk and bread" scores 3 + 3 = 6 through the concept alone. Taken
  // words count too, so a merchant such as Carrefour helps to choose.
  std::string pick_category(const std::vector<Token>& t) const {
    if (request.categories.empty()) return "other";
    std::set<std::string> said;
    for (const auto& tok : t)
      if (!tok.punct && !tok.number) said.insert(singular(tok.key));
    int best = 0;
    std::string best_id;
    for (const auto& c : request.categories) {
      // Collects the words of the names, id and description. It has to be complete before the
      // concepts are weighed, which look into it for the weaker weight.
      std::set<std::string> own;
      int score = 0;
      for (const auto& name : c.names) {
        auto w = words_of(name);
        int hit = 0;
        for (const auto& x : w) {
          own.insert(singular(x));
          if (x.size() > 2 && said.count(singular(x))) ++hit;
        }
        // The best name counts, not their sum, so a category with several names gains nothing from
        // having them.
        score = std::max(score, hit * 6);
      }
      own.insert(singular(fold(c.id)));
      if (said.count(singular(fold(c.id)))) score = std::max(score, 6);
      for (const auto& x : words_of(c.description)) {
        // Leaves out short words, which are mostly articles and prepositions and would match in
        // many sentences.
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
      for (const auto& [labels, words] : kConcepts) {
        // The strongest label decides: 3 when it appears in the name or id, 1 when only in the
        // description, 0 when the concept has nothing to do with this category.
        int weight = 0;
        for (const auto& l : labels) {
          if (named.count(singular(l)))
            weight = 3;
          else if (own.count(singular(l)))
            weight = std::max(weight, 1);
        }
        for (const auto& w : words)
          // French "thé" folds to English "the".
          if (said.count(singular(w)) && !(w == "the" && language == Language::english))
            score += weight;
      }

      // Strictly greater, so on a tie the category listed first stays.
      if (score > best) best = score, best_id = c.id;
    }
    // With no point scored the answer is the category "other" if the request has it, else its
    // first one. The result is therefore no proof that a category was named, which
    // apply_correction has to check for itself.
    if (!best_id.empty()) return best_id;
    for (const auto& c : request.categories)
      if (c.id == "other") return c.id;
    return request.categories.front().id;
  }

  // A wallet is named by the words of its name (generic words aside) or its description.
  std::string pick_wallet(std::vector<Token>& t) const {
    static const std::set<std::string> kGeneric = {
        "wallet", "portefeuille", "account", "compte", "card", "carte", "my",   "mon",
        "ma",     "the",          "le",      "la",     "de",   "du",    "purse"};
    int best = 0;
    std::string best_name;
    std::vector<std::size_t> best_at;
    for (const auto& w : request.wallets) {
      std::vector<std::string> name;
      for (const auto& x : words_of(w.name))
        if (!kGeneric.count(x)) name.push_back(x);
      // A wallet named with generic words alone, such as "Card", would otherwise have nothing left
      // to match.
      if (name.empty()) name = words_of(w.name);
      if (name.empty()) continue;
      for (std::size_t i = 0; i + name.size() <= t.size(); ++i) {
        if (!matches_at(t, i, name)) continue;
        // Four points for a word of the name, four more when a word such as "wallet" follows, two
        // when "from", "my" or the like comes before. "Personal" alone has 4 and fails the limit
        // of 6 below, "my personal" reaches it exactly, and "personal wallet" has 8.
        int score = static_cast<int>(name.size()) * 4;
        // "from my personal wallet": the words around it belong to the wallet too
        std::vector<std::size_t> at;
        for (std::size_t k = 0; k < name.size(); ++k) at.push_back(i + k);
        bool says_wallet =
            i + name.size() < t.size() && kGeneric.count(t[i + name.size()].key) &&
            !is(t[i + name.size()], {"my", "mon", "ma", "the", "le", "la", "de", "du"});
        if (says_wallet) score += 4, at.push_back(i + name.size());
        std::size_t b = i;
        while (b > 0 &&
               is(t[b - 1], {"my", "mon", "ma", "the", "le", "la", "from", "with", "on", "de", "du",
                             "avec", "sur", "using", "par", "wallet", "portefeuille"}) &&
               !t[b - 1].used)
          at.push_back(--b);
        if (b < i) score += 2;
        if (score > best) best = score, best_name = w.name, best_at = at;
      }
    }
    if (best < 6)
      return {};  // a bare common word ("personal") needs "wallet" or "from my" to count
    // Marks the winner's words only, those around the name included, so that "from my" does not
    // linger for the merchant or the description.
    for (auto k : best_at) t[k].used = true;
    return best_name;
  }

  // Takes up to two free words after "at", "chez" or "from": "at burger king yesterday" gives
  // "Burger King". Currencies, dates and the wallet have to be marked before, since a taken word
  // is what ends the name. When nothing usable follows, the next such preposition is tried.
  std::string find_merchant(std::vector<Token>& t) const {
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
      if (t[i].used || !is(t[i], {"at", "chez", "from"})) continue;
      std::size_t k = i + 1;
      // "From my" or "at the" leads to a wallet or a place, not to a name.
      if (k < t.size() && is(t[k], {"my", "mon", "ma", "the", "le", "la"})) continue;
      std::string name;
      std::vector<std::size_t> at;
      while (k < t.size() && at.size() < 2 && !t[k].used && !t[k].punct && !t[k].number &&
             !kPlaces.count(t[k].key) && !kEdgeFillers.count(t[k].key)) {
        name += (name.empty() ? "" : " ") + capitalize(t[k].text);
        at.push_back(k++);
      }
      if (name.empty()) continue;
      t[i].used = true;
      for (auto x : at) t[x].used = true;
      return name;
    }
    return {};
  }

  struct Debt {
    bool found = false;
    std::string person;
    std::string kind;  // "owe", "lent", "borrowed", "owed_to_me"
  };

  // Looks for a verb or noun of lending and for the person beside it. The word itself and the
  // person are marked, so neither ends up in the description.
  Debt find_debt(std::vector<Token>& t) const {
    Debt d;
    // Steps over linking words, then accepts a single free word that is neither a filler nor a
    // number; otherwise there is no person at this place.
    auto person_at = [&](std::size_t k) -> std::optional<std::size_t> {
      while (k < t.size() && is(t[k], {"to", "a", "from", "de", "me", "m"})) ++k;
      if (k < t.size() && !t[k].used && !t[k].punct && !t[k].number &&
          !kEdgeFillers.count(t[k].key) && !kNumberWords.count(t[k].key))
        return k;
      return std::nullopt;
    };
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i].used) continue;
      const std::string& w = t[i].key;
      std::string kind;
      if (w == "owe" || w == "dois" || w == "devons" || w == "owed") kind = "owe";
      if (w == "lent" || w == "lend" || w == "loaned" || w == "prete" || w == "pretee")
        kind = "lent";
      if (w == "borrowed" || w == "borrow" || w == "emprunte" || w == "empruntee")
        kind = "borrowed";
      if (w == "owes" || w == "doit") kind = "owed_to_me";
      // The noun is seldom followed by the name itself, so for this kind the person is looked for
      // behind a "to" or "from" further on.
      if (w == "debt" || w == "dette" || w == "loan" || w == "pret") kind = "debt";
      if (kind.empty()) continue;
      d.found = true;
      d.kind = kind;
      t[i].used = true;
      // Here the person comes before the verb, with a French "me" possibly in between, so the
      // search goes backwards.
      if (kind == "owed_to_me") {
        // "Sam owes me 50", "Sam me doit 50"
        std::size_t b = i;
        if (b > 0 && t[b - 1].key == "me") --b;
        if (b > 0 && !t[b - 1].used && !t[b - 1].number && !kEdgeFillers.count(t[b - 1].key)) {
          d.person = capitalize(t[b - 1].text);
          t[b - 1].used = true;
        }
        if (i + 1 < t.size() && t[i + 1].key == "me") t[i + 1].used = true;
        if (i > 0 && t[i - 1].key == "me") t[i - 1].used = true;
        continue;
      }
      // the person follows the verb, or a "to"/"from"/"à" later in the sentence
      if (auto p = person_at(i + 1); p && kind != "debt" && t[*p].key != "money") {
        d.person = capitalize(t[*p].text);
        for (std::size_t x = i + 1; x <= *p; ++x) t[x].used = true;
      } else {
        for (std::size_t k = i + 1; k < t.size(); ++k) {
          if (t[k].used || !is(t[k], {"to", "from", "a", "with", "avec", "envers"})) continue;
          // The French "à" folds to "a", which in English is just an article.
          if (t[k].key == "a" && language == Language::english) continue;
          if (auto q = person_at(k + 1)) {
            d.person = capitalize(t[*q].text);
            t[k].used = t[*q].used = true;
            break;
          }
        }
      }
    }
    return d;
  }

  // The words left once amounts, dates and the rest are taken: the first run that says something.
  std::string description(const std::vector<Token>& t) const {
    // Taken words, numbers and punctuation cut the sentence into runs. "Paid 50 for lunch with
    // anna" gives "paid", which is trimmed away to nothing, and then "for lunch with anna", which
    // becomes "Lunch with anna".
    std::vector<std::vector<const Token*>> runs(1);
    for (const auto& tok : t) {
      if (tok.used || tok.punct || tok.number) {
        if (!runs.back().empty()) runs.emplace_back();
        continue;
      }
      runs.back().push_back(&tok);
    }
    for (auto& run : runs) {
      while (!run.empty() && kEdgeFillers.count(run.front()->key)) run.erase(run.begin());
      while (!run.empty() && kEdgeFillers.count(run.back()->key)) run.pop_back();
      if (run.empty()) continue;
      std::string out;
      for (const auto* tok : run) out += (out.empty() ? "" : " ") + tok->text;
      return capitalize(out);
    }
    return {};
  }

  std::string category_name(const std::string& id) const {
    for (const auto& c : request.categories)
      if (c.id == id && !c.names.empty()) return c.names.front();
    return {};
  }

  // One item from one piece of the sentence, or none when no amount was said.
  struct Read : Item {
    // True when this piece named the currency itself, as opposed to getting the fallback.
    // extract_items fills in the shared currency only where it is false; said_date serves the same
    // purpose for dates.
    bool said_currency = false;
    bool said_date = false;
  };

  // Works on its own copy of the tokens, since the finders mark them. The order counts: currencies
  // come first because date_at takes a marked word after a number as a sign of a price, the debt
  // comes before the dates because it decides whether a day is a due date, and dates and periods
  // come before the amount so that their numbers are gone.
  std::optional<Read> read(std::vector<Token> t, const std::string& fallback_currency) const {
    Read it;
    auto [currency, currency_at] = find_currencies(t);
    Debt debt = find_debt(t);
    auto dates = find_dates(t, debt.found);
    Recurrence rec = find_recurrence(t);

    // The amount: a number beside a currency word beats any other; articles only as a last resort.
    int best_score = -100;
    std::size_t best = t.size();
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (!t[i].number || t[i].used) continue;
      // In "2 coffees for 8 euros" the 2 scores 0 and the 8 scores 4 for the currency beside it
      // and 1 for the "for". A weak number starts at -5 but can still win when it is alone, as in
      // "one euro". On a tie the earlier number stays.
      int score = t[i].weak_number ? -5 : 0;
      for (auto c : currency_at)
        if (c == i + 1 || c + 1 == i || c + 2 == i) score += 4;
      if (i > 0 && is(t[i - 1], {"for", "paid", "spent", "cost", "costs", "pour", "de", "paye",
                                 "was", "etait", "owe", "dois", "lent", "prete", "of"}))
        score += 1;
      if (score > best_score) best_score = score, best = i;
    }
    if (best == t.size()) return std::nullopt;
    it.amount = *t[best].number;
    // A price of zero makes no item.
    if (it.amount <= 0) return std::nullopt;
    t[best].used = true;
    it.currency = currency.empty() ? fallback_currency : currency;
    it.said_currency = !currency.empty();

    for (const auto& d : dates) {
      // The first date of a kind counts; later ones are ignored, though their words stay taken.
      if (d.due && debt.found) {
        if (it.due_date.empty()) it.due_date = format_day(d.day);
      } else if (it.date.empty()) {
        it.date = format_day(d.day);
      }
    }
    // Has to be noted before today is filled in below, or a date that was never said would pass
    // for one that was.
    it.said_date = !it.date.empty();
    if (it.date.empty()) it.date = format_day(today);

    // Before the merchant, since both may follow "from": in "from business wallet" the words
    // belong to the wallet and must be taken first. The description comes last and gets the rest.
    it.wallet = pick_wallet(t);
    // For a debt this field holds the other person.
    it.merchant = debt.found ? debt.person : find_merchant(t);
    it.category = pick_category(t);
    it.item = description(t);

    if (debt.found) {
      it.is_debt = true;
      // Only when no words are left for a description; "Debt to Sam" then says who it concerns.
      // Without a known person the label is just "Debt" or its French form.
      if (it.item.empty()) {
        bool fr = language == Language::french;
        std::string who = debt.person;
        if (debt.kind == "lent")
          it.item = fr ? "Prêt à " + who : "Loan to " + who;
        else if (debt.kind == "borrowed")
          it.item = fr ? "Emprunt auprès de " + who : "Loan from " + who;
        else if (debt.kind == "owed_to_me")
          it.item = fr ? who + " me doit" : who + " owes me";
        else
          it.item = fr ? "Dette envers " + who : "Debt to " + who;
        if (who.empty()) it.item = fr ? "Dette" : "Debt";
      }
    } else if (rec.found) {
      it.is_recurring = true;
      it.frequency = rec.frequency;
    }
    // With nothing said about the thing itself, the merchant's name stands in, then the
    // category's, then a general word, so the item does not end up without a description.
    if (it.item.empty()) it.item = !it.merchant.empty() ? it.merchant : category_name(it.category);
    if (it.item.empty()) it.item = language == Language::french ? "Dépense" : "Expense";
    return it;
  }

  // How many words of a currency start at i ("euros", "moroccan dirhams"); 0 for none.
  std::size_t currency_words_at(const std::vector<Token>& toks, std::size_t i) const {
    // Phrases come longest first, so the first match also gives the full length of the currency's
    // name.
    for (const auto& [phrase, code] : currency_phrases())
      if (matches_at(toks, i, phrase)) return phrase.size();
    return 0;
  }

  // A recogniser hears no commas and may lose the "and": "pizza 16 euros drinks 9 euros" is two
  // items, cut after the first price, since descriptions come before their amount.
  std::vector<Segment> cut_between_prices(Segment piece) const {
    std::vector<Segment> out;
    auto& toks = piece.tokens;
    // `start` is where the current piece begins and `price_end` is just past its latest price. For
    // "pizza 16 euros drinks 9 euros" the first price ends at 3, "drinks" sets words_since_price,
    // and the second price cuts off tokens 0 to 2. Two prices with no word between them are not
    // cut apart.
    std::size_t start = 0, price_end = 0;
    bool words_since_price = false;
    for (std::size_t i = 0; i < toks.size(); ++i) {
      // A price here is a number with its currency behind it; a sign in front of the number does
      // not count.
      std::size_t currency = toks[i].number ? currency_words_at(toks, i + 1) : 0;
      if (currency == 0) {
        if (price_end > start && i >= price_end && !toks[i].punct && !toks[i].number)
          words_since_price = true;
        continue;
      }
      if (price_end > start && words_since_price) {
        out.push_back(Segment{{toks.begin() + static_cast<long>(start),
                               toks.begin() + static_cast<long>(price_end)}});
        start = price_end;
      }
      price_end = i + 1 + currency;
      words_since_price = false;
      i = price_end - 1;
    }
    // The rest goes out as the last piece, so with nothing to cut the whole piece comes back as it
    // was.
    out.push_back(Segment{{toks.begin() + static_cast<long>(start), toks.end()}});
    return out;
  }

  // Cuts the sentence at "and", "et", "then", "puis" and full stops; a piece without an
  // amount belongs to its neighbour ("bread and milk for 50").
  std::vector<Segment> split(const std::vector<Token>& all) const {
    std::vector<Segment> pieces(1);
    for (const auto& tok : all) {
      bool cut =
          (!tok.punct && is(tok, {"and", "et", "then", "puis", "also", "plus", "ensuite"})) ||
          (tok.punct && (tok.key == "." || tok.key == ";"));
      if (cut) {
        if (!pieces.back().tokens.empty()) pieces.emplace_back();
        if (!tok.punct) pieces.back().tokens.push_back(tok);  // "bread and milk" when pieces merge
        continue;
      }
      pieces.back().tokens.push_back(tok);
    }
    std::vector<Segment> priced;
    for (auto& p : pieces)
      for (auto& part : cut_between_prices(std::move(p))) priced.push_back(std::move(part));
    std::vector<Segment> out;
    // Words waiting for an amount. In "bread and milk for 50" the "bread" waits here and is put in
    // front of the piece that has the 50. Once a priced piece exists, later pieces without a price
    // join the one before them, so this fills up only at the start of a sentence.
    std::vector<Token> pending;
    for (auto& p : priced) {
      if (!p.has_amount()) {
        if (!out.empty() && pending.empty()) {
          out.back().tokens.insert(out.back().tokens.end(), p.tokens.begin(), p.tokens.end());
        } else {
          pending.insert(pending.end(), p.tokens.begin(), p.tokens.end());
        }
        continue;
      }
      Segment s;
      s.tokens = std::move(pending);
      pending.clear();
      s.tokens.insert(s.tokens.end(), p.tokens.begin(), p.tokens.end());
      out.push_back(std::move(s));
    }
    // No piece had a firm amount. The words still go out as one segment, in which read may settle
    // for a weak number.
    if (!pending.empty()) {
      if (out.empty())
        out.push_back(Segment{pending});
      else
        out.back().tokens.insert(out.back().tokens.end(), pending.begin(), pending.end());
    }
    // A sentence-wide date, wallet or period said once applies to every piece without its own.
    return out;
  }
};

// The caller's day counts, since it may differ from the server's. When it cannot be read, the
// system clock's day in UTC is used.
year_month_day today_of(const std::string& today) {
  if (auto d = parse_day(today)) return *d;
  return year_month_day{floor<days>(system_clock::now())};
}

}  // namespace

// Lowering comes first because strip_accents knows small letters only: "É" has to become "é"
// before it can become "e".
std::string fold(const std::string& text) {
  return strip_accents(lower_utf8(text));
}

// Tokenized like a transcript, so names from the request and words from the sentence come out the
// same. Numbers are kept as said and not joined.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> out;
  for (const auto& t : tokenize(text))
    if (!t.punct) out.push_back(t.key);
  return out;
}

// A code that begins with "fr" or "en" decides, region or not. Otherwise common words of both
// languages are counted, and a tie, an empty transcript included, goes to English.
Language language_of(const std::string& code, const std::string& transcript) {
  std::string c = fold(code);
  if (c.rfind("fr", 0) == 0) return Language::french;
  if (c.rfind("en", 0) == 0) return Language::english;
  int fr = 0, en = 0;
  for (const auto& w : words_of(transcript)) {
    if (kFrenchWords.count(w)) ++fr;
    if (w == "the" || w == "i" || w == "and" || w == "for" || w == "my" || w == "at" ||
        w == "yesterday" || w == "today" || w == "owe" || w == "every" || w == "it" || w == "was" ||
        w == "to")
      ++en;
  }
  return fr > en ? Language::french : Language::english;
}

// Applies the replacements in order, each to the result of the one before. Matches ignore case and
// accents but have to be whole words, and the text outside them is copied byte for byte.
std::string apply_replacements(const std::string& transcript,
                               const std::vector<Replacement>& replacements) {
  std::string out = transcript;
  for (const auto& r : replacements) {
    std::string from = fold(r.from);
    // An empty pattern would match without moving forward.
    if (from.empty()) continue;
    std::string result;
    std::size_t i = 0;
    // Compare folded characters one by one so accents in the transcript survive elsewhere.
    while (i < out.size()) {
      bool start_ok = i == 0 || !is_word_char(static_cast<unsigned char>(out[i - 1]));
      bool hit = false;
      if (start_ok) {
        // The original may be longer in bytes than its folded form, by one for an accented letter:
        // the folded "cafe" has 4 bytes and "café" 5, so the match comes at the second length
        // tried. Eight extra bytes allow for eight such letters.
        for (std::size_t len = from.size(); len <= from.size() + 8 && i + len <= out.size();
             ++len) {
          if (fold(out.substr(i, len)) != from) continue;
          bool end_ok =
              i + len == out.size() || !is_word_char(static_cast<unsigned char>(out[i + len]));
          if (!end_ok) continue;
          // Goes to the output and the scan moves on behind the match, so a replacement containing
          // its own pattern is not replaced again.
          result += r.to;
          i += len;
          hit = true;
          break;
        }
      }
      if (!hit) result += out[i++];
    }
    out = result;
  }
  return out;
}

// Returns one item for a piece with a usable amount, in the order spoken, and an empty list when
// there is none. The currency and wallet are shared in both directions, so they need a pass of
// their own over the finished items before anything is filled in.
std::vector<Item> extract_items(const std::string& transcript, const Request& request,
                                const std::string& today) {
  Reader reader{request, language_of(request.language, transcript), today_of(today)};
  auto tokens = join_numbers(tokenize(transcript));
  std::string fallback = reader.default_currency();
  std::vector<Reader::Read> items;
  auto pieces = reader.split(tokens);
  for (auto& piece : pieces) {
    auto item = reader.read(piece.tokens, fallback);
    if (!item) continue;
    items.push_back(*item);
  }
  // What is said once for the whole sentence ("yesterday", "in euros", "from my business wallet")
  // holds for the pieces that did not say otherwise.
  // A date carries forward only: in "coffee 20 and taxi 35 yesterday" the coffee may be today's.
  std::string shared_currency, shared_wallet, date_so_far;
  // The first one said is the one shared: in "coffee 3 euros and taxi 10" the taxi is in euros
  // too. A piece that named its own keeps it.
  for (const auto& it : items) {
    if (it.said_currency && shared_currency.empty()) shared_currency = it.currency;
    if (!it.wallet.empty() && shared_wallet.empty()) shared_wallet = it.wallet;
  }
  for (auto& it : items) {
    if (!it.said_currency && !shared_currency.empty()) it.currency = shared_currency;
    if (it.wallet.empty()) it.wallet = shared_wallet;
    if (it.said_date)
      date_so_far = it.date;
    else if (!date_so_far.empty())
      it.date = date_so_far;
  }
  std::vector<Item> out;
  // Copies the Item part alone; the notes on what was said are needed no further.
  for (auto& it : items) out.push_back(it);
  return out;
}

// Returns the whole list with the correction applied. Removing and adding return early. What
// remains edits a single item, field by field, with words marked along the way so that a later
// field does not read them again.
std::vector<Item> apply_correction(const std::string& correction, const Request& request,
                                   const std::string& today) {
  std::vector<Item> items = request.current_items;
  Reader reader{request, language_of(request.language, correction), today_of(today)};
  auto t = join_numbers(tokenize(correction));
  auto has = [&](std::initializer_list<const char*> keys) {
    for (const auto& tok : t)
      if (is(tok, keys)) return true;
    return false;
  };

  // Which item: by position ("the second one", "le dernier"), by a word of its description,
  // else the only one, else the last one said.
  std::optional<std::size_t> target;
  // A position beyond the end of the list is passed over and the search goes on. The word is
  // marked, so "second" is not read again as something else.
  for (auto& tok : t) {
    auto o = kOrdinals.find(tok.key);
    if (o == kOrdinals.end() || items.empty()) continue;
    if (o->second == -1)
      target = items.size() - 1;
    else if (static_cast<std::size_t>(o->second) <= items.size())
      target = o->second - 1;
    else
      continue;
    tok.used = true;
    break;
  }
  // The first item sharing a word of more than two letters is meant, plurals aside. That word is
  // marked: in "the coffee was 5" it only points at the item and does not take part in choosing a
  // category again.
  if (!target) {
    for (std::size_t i = 0; i < items.size() && !target; ++i)
      for (const auto& w : words_of(items[i].item))
        for (auto& tok : t)
          if (w.size() > 2 && !kEdgeFillers.count(w) && singular(tok.key) == singular(w)) {
            target = i;
            tok.used = true;
          }
  }
  // Noted before the last item is filled in as the default, since removal treats a guess
  // differently from a choice.
  bool explicit_target = target.has_value();
  if (!target && !items.empty()) target = items.size() - 1;

  // Without a named item the last one goes. With an empty list nothing happens and it comes back
  // empty.
  if (has({"remove", "delete", "drop", "cancel", "supprime", "supprimer", "enleve", "enlever",
           "retire", "retirer", "annule", "efface"})) {
    if (target && (explicit_target || items.size() == 1))
      items.erase(items.begin() + *target);
    else if (!items.empty())
      items.pop_back();
    return items;
  }
  // The words behind the last "add" are read like a new transcript, so they bring their own amount
  // and date. An empty list also ends here, which is why an item to edit is certain to exist
  // further down.
  if (has({"add", "ajoute", "ajouter", "rajoute", "another", "autre"}) || items.empty()) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < t.size(); ++i)
      if (is(t[i], {"add", "ajoute", "ajouter", "rajoute"})) from = i + 1;
    // Rebuilt from the text and not the key, so accents survive into the new description.
    std::string rest;
    for (std::size_t i = from; i < t.size(); ++i) rest += (rest.empty() ? "" : " ") + t[i].text;
    for (auto& it : extract_items(rest, request, today)) items.push_back(it);
    return items;
  }
  // A reference into the list: from here on nothing may be added to it or removed from it.
  Item& it = items[*target];

  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!is(t[i], {"description", "rename", "renomme", "called", "appelle", "libelle"})) continue;
    std::size_t k = i + 1;
    while (k < t.size() && is(t[k], {"to", "is", "en", "a", "as", "it", "should", "be", "est"}))
      ++k;
    // In "rename it to business lunch" everything up to the next punctuation mark becomes the
    // description. The words are marked, so "business" is not taken for a wallet afterwards.
    std::string text;
    for (; k < t.size() && !t[k].punct; ++k) {
      text += (text.empty() ? "" : " ") + t[k].text;
      t[k].used = true;
    }
    if (!text.empty()) it.item = capitalize(text);
  }

  auto [currency, at] = reader.find_currencies(t);
  if (!currency.empty()) it.currency = currency;
  // Recurring and debt exclude each other. The debt is looked at second, so it wins when both are
  // said.
  auto recurrence = reader.find_recurrence(t);
  if (recurrence.found) {
    it.is_recurring = true;
    it.frequency = recurrence.frequency;
    it.is_debt = false;
  }
  if (has({"debt", "dette", "owe", "dois", "lent", "prete"})) {
    auto debt = reader.find_debt(t);
    it.is_debt = true;
    it.is_recurring = false;
    if (!debt.person.empty()) it.merchant = debt.person;
  }
  // After the debt step, since is_debt decides whether "by friday" sets the due date or the date.
  // Unlike in read, a later date replaces an earlier one.
  for (const auto& d : reader.find_dates(t, it.is_debt)) {
    if (d.due)
      it.due_date = format_day(d.day);
    else
      it.date = format_day(d.day);
  }
  // pick_wallet wants a score of 6, which "change the wallet to business" misses with 4. As the
  // word "wallet" was said, a single free word of a wallet's name is then enough; if several
  // wallets share it, the last one listed is taken.
  bool names_wallet = has({"wallet", "portefeuille", "account", "compte", "card", "carte"});
  std::string wallet = reader.pick_wallet(t);
  if (wallet.empty() && names_wallet) {
    std::set<std::string> said;
    for (const auto& tok : t)
      if (!tok.used) said.insert(tok.key);
    for (const auto& w : request.wallets)
      for (const auto& x : words_of(w.name))
        if (said.count(x)) wallet = w.name;
  }
  if (!wallet.empty()) it.wallet = wallet;

  // The first free number, now that dates and periods have taken theirs. Weak ones are left out,
  // so the "one" of "the second one" does not set the price to 1.
  std::optional<double> amount;
  for (auto& tok : t)
    if (tok.number && !tok.used && !tok.weak_number && *tok.number > 0) {
      amount = tok.number;
      tok.used = true;
      break;
    }
  if (amount) it.amount = *amount;

  bool names_category = has({"category", "categorie"});
  std::vector<Token> rest;
  for (const auto& tok : t)
    if (!tok.used) rest.push_back(tok);
  // Always gives some category, even for "it was 15", so it is applied only when the correction
  // says "category" or contains a word from that category's own names. Otherwise a new price would
  // also move the item to "other".
  std::string category = reader.pick_category(rest);
  bool named_outright = false;
  for (const auto& c : request.categories)
    if (c.id == category)
      for (const auto& name : c.names)
        for (const auto& w : words_of(name))
          for (const auto& tok : rest)
            if (w.size() > 2 && singular(tok.key) == singular(w)) named_outright = true;
  if (names_category || named_outright) it.category = category;

  if (has({"merchant", "marchand", "commercant", "at", "chez"})) {
    if (auto m = reader.find_merchant(t); !m.empty()) it.merchant = m;
  }
  // Has to come after the recurrence step, which has already turned "not monthly" into a monthly
  // item. "Once" is in both lists and is enough by itself.
  if (has({"not", "pas", "once"}) &&
      has({"recurring", "recurrent", "recurrente", "monthly", "once"})) {
    it.is_recurring = false;
  }
  return items;
}

}  // namespace quibra::ai
