/*
 * Turns UTF-8 text into tokens that can be compared whatever their case, accents or Arabic
 * spelling variants. The work is layered: normalize lowers case and rewrites digits and
 * punctuation, fold runs normalize and then merges letters through a table, and tokenize
 * normalizes the whole text once and folds each piece into its key. Everything works on bytes,
 * without decoding characters, so the byte ranges and the order of the tests matter. The only
 * shared state is the constant table of letters.
 */
#include "reading/text.hpp"

#include <algorithm>
#include <cctype>
#include <map>

namespace quibra::ai {
namespace {

// Two-byte sequences rewritten by normalize(): Arabic-Indic and Persian digits, the Arabic
// decimal and thousands separators and Arabic punctuation, and the tatweel (dropped).
std::string normalized_pair(unsigned char a, unsigned char b) {
  // The second byte's distance from the zero digit is the value: D9 A3 gives '0' + 3, which is
  // "3".
  if (a == 0xD9 && b >= 0xA0 && b <= 0xA9) return std::string(1, static_cast<char>('0' + b - 0xA0));
  if (a == 0xDB && b >= 0xB0 && b <= 0xB9) return std::string(1, static_cast<char>('0' + b - 0xB0));
  if (a == 0xD9 && b == 0xAB) return ".";
  if (a == 0xD9 && b == 0xAC) return ",";
  if (a == 0xD8 && b == 0x8C) return ",";
  if (a == 0xD8 && b == 0x9B) return ";";
  if (a == 0xD8 && b == 0x9F) return "?";
  if (a == 0xD9 && b == 0x80) return "";
  // Capital and small letters lie 0x20 apart here: É is C3 89 and é is C3 A9. 0x97 is left out
  // because it is the multiplication sign.
  if (a == 0xC3 && b >= 0x80 && b <= 0x9E && b != 0x97) {  // À..Þ -> à..þ
    return std::string{static_cast<char>(a), static_cast<char>(b + 0x20)};
  }
  if (a == 0xC5 && b == 0x92) return "œ";
  return std::string{static_cast<char>(a), static_cast<char>(b)};
}

// fold looks up pieces of three and two bytes only, so a longer key would never match. It
// normalizes first, which is why the accented Latin letters appear in lower case only.
const std::map<std::string, std::string>& folded_letters() {
  static const std::map<std::string, std::string> kMap = {
      {"à", "a"},
      {"â", "a"},
      {"ä", "a"},
      {"á", "a"},
      {"ç", "c"},
      {"é", "e"},
      {"è", "e"},
      {"ê", "e"},
      {"ë", "e"},
      {"î", "i"},
      {"ï", "i"},
      {"í", "i"},
      {"ô", "o"},
      {"ö", "o"},
      {"ó", "o"},
      {"ù", "u"},
      {"û", "u"},
      {"ü", "u"},
      {"ú", "u"},
      {"ÿ", "y"},
      {"ñ", "n"},
      {"œ", "oe"},
      {"æ", "ae"},
      {"’", "'"},
      // Arabic: hamza carriers and alef forms as bare alef, alef maqsura as ya, ta marbuta as ha.
      {"أ", "ا"},
      {"إ", "ا"},
      {"آ", "ا"},
      {"ٱ", "ا"},
      {"ى", "ي"},
      {"ة", "ه"},
      {"ؤ", "و"},
      {"ئ", "ي"}};
  return kMap;
}

// The vowel marks U+064B to U+0652 and the small alef U+0670, which fold drops.
bool is_arabic_mark(unsigned char a, unsigned char b) {
  return a == 0xD9 && ((b >= 0x8B && b <= 0x92) || b == 0xB0);
}

}  // namespace

// Bytes from 0x80 up count because they belong to letters outside ASCII. Signs such as "«" have
// such bytes too, so tokenize must test for separators as well.
bool is_word_byte(unsigned char c) {
  return std::isalnum(c) || c >= 0x80;
}

std::string normalize(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Only ASCII goes through tolower. Two-byte characters are rewritten as a pair, and longer
    // ones, or a lead byte cut off at the end, are copied as they are.
    if (c < 0x80) {
      out += static_cast<char>(std::tolower(c));
    } else if (c >= 0xC2 && c <= 0xDF && i + 1 < s.size()) {
      out += normalized_pair(c, static_cast<unsigned char>(s[i + 1]));
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string fold(const std::string& text) {
  std::string s = normalize(text);
  const auto& map = folded_letters();
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80 && i + 1 < s.size() && is_arabic_mark(c, static_cast<unsigned char>(s[i + 1]))) {
      i += 2;
      continue;
    }
    bool done = false;
    if (c >= 0x80) {
      // The longer piece is tried first; three bytes are needed for the curly apostrophe.
      for (std::size_t len : {3u, 2u}) {
        if (i + len > s.size()) continue;
        auto it = map.find(s.substr(i, len));
        if (it == map.end()) continue;
        out += it->second;
        i += len;
        done = true;
        break;
      }
    }
    // Copying an unmatched character byte by byte cannot start a false match in its middle: the
    // table's keys begin with lead bytes, which valid UTF-8 never has inside a character.
    if (!done) out += s[i++];
  }
  return out;
}

std::string capitalize(std::string s) {
  if (!s.empty() && static_cast<unsigned char>(s[0]) < 0x80)
    s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  if (s.size() >= 2 && static_cast<unsigned char>(s[0]) == 0xC3) {
    unsigned char d = static_cast<unsigned char>(s[1]);
    // The reverse of the step in normalized_pair: é, C3 A9, becomes É, C3 89. 0xB7 is the division
    // sign, and ÿ at 0xBF has its capital outside this block.
    if (d >= 0xA0 && d <= 0xBE && d != 0xB7) s[1] = static_cast<char>(d - 0x20);
  }
  return s;
}

std::vector<Token> tokenize(const std::string& raw) {
  std::string s = normalize(raw);
  std::vector<Token> out;
  auto push = [&](std::string t, bool punct) {
    Token tok;
    // The key is made before the text is moved away. A piece that folds to nothing, such as a lone
    // vowel mark, gives no token.
    tok.key = fold(t);
    tok.text = std::move(t);
    tok.punct = punct;
    if (!tok.key.empty()) out.push_back(std::move(tok));
  };
  auto digit = [&](std::size_t k) {
    return k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]));
  };
  // Separators inside the non-ASCII range: Latin-1 signs ("¿", "«", a no-break space) and
  // general punctuation (dashes, quotes, "…").
  auto separator_at = [&](std::size_t k) -> std::size_t {
    // Returns the separator's length in bytes, 0 for none. "£" also starts with C2, so the main
    // loop must test for the currency signs before it asks here.
    unsigned char c = static_cast<unsigned char>(s[k]);
    if (c == 0xC2 && k + 1 < s.size()) return 2;
    if (c == 0xE2 && k + 2 < s.size() && static_cast<unsigned char>(s[k + 1]) == 0x80) return 3;
    return 0;
  };
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Tested before plain numbers, which would break the day into three at its hyphens.
    if (digit(i) && i + 10 <= s.size() && s[i + 4] == '-' && s[i + 7] == '-' &&
        std::all_of(
            s.begin() + static_cast<long>(i), s.begin() + static_cast<long>(i) + 10,
            [](char x) { return std::isdigit(static_cast<unsigned char>(x)) || x == '-'; })) {
      push(s.substr(i, 10), false);  // an ISO day
      i += 10;
    } else if (digit(i)) {
      // A point or comma belongs to the number only when a digit follows: "12.50," gives "12.50"
      // and then a comma of its own.
      std::size_t j = i;
      while (digit(j) || ((s[j] == '.' || s[j] == ',') && digit(j + 1))) ++j;
      // "3rd", "15th", "1er": ordinals keep their suffix
      std::size_t k = j;
      while (k < s.size() && std::isalpha(static_cast<unsigned char>(s[k]))) ++k;
      std::string suffix = s.substr(j, k - j);
      // Other letters are left for the next token, so "20dh" becomes "20" and "dh".
      bool ordinal = suffix == "st" || suffix == "nd" || suffix == "rd" || suffix == "th" ||
                     suffix == "er" || suffix == "e" || suffix == "eme" || suffix == "o";
      push(s.substr(i, (ordinal ? k : j) - i), false);
      i = ordinal ? k : j;
    } else if (c == '$' || c == '#') {
      push(std::string(1, s[i]), false);
      ++i;
    } else if (s.compare(i, 3, "€") == 0) {
      push("€", false);
      i += 3;
    } else if (s.compare(i, 2, "£") == 0) {
      push("£", false);
      i += 2;
    } else if (std::size_t sep = c >= 0x80 ? separator_at(i) : 0) {
      i += sep;
    } else if (is_word_byte(c)) {
      std::size_t j = i;
      // A word also ends at a currency sign, at a separator, and where a digit follows a non-ASCII
      // letter: "درهم50" gives two tokens, while "abc12" stays whole.
      while (j < s.size() && is_word_byte(static_cast<unsigned char>(s[j])) &&
             s.compare(j, 3, "€") != 0 && separator_at(j) == 0 &&
             !(j > i && digit(j) && !digit(j - 1) && static_cast<unsigned char>(s[j - 1]) >= 0x80))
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

// Gives the keys, not the texts, so the result can be compared directly with Token::key.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> out;
  for (const auto& t : tokenize(text))
    if (!t.punct) out.push_back(t.key);
  return out;
}

std::string join_words(const std::vector<std::string>& words, const std::string& separator) {
  std::string s;
  for (const auto& w : words) {
    if (!s.empty()) s += separator;
    s += w;
  }
  return s;
}

// Sizes are in bytes: the Arabic article takes four, so the minimum of eight leaves at least two
// Arabic letters.
std::string singular(const std::string& w) {
  // The Arabic article: "الصيدلية" names what "صيدلية" does.
  if (w.size() >= 8 && w.compare(0, 4, "ال") == 0) return w.substr(4);
  // "taxis" becomes "taxi", while "bus" is too short and "glass" ends in a double s, so both stay.
  if (w.size() > 3 && w.back() == 's' && w[w.size() - 2] != 's') return w.substr(0, w.size() - 1);
  return w;
}

}  // namespace quibra::ai
