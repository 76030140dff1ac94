/*
 * Turns spoken and written numbers in a token list into single tokens that carry a value.
 * join_numbers does the main work: it walks the tokens, grows one number as far as the lexicon's
 * rules let the next word join, then pairs prices in a second pass. split_joined_numbers belongs
 * before it, cutting words written together into pieces and trying join_numbers on them to see
 * that they make one number.
 */
#include "reading/numbers.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace quibra::ai {
namespace {

bool is_digits(const Token& t) {
  return !t.punct && !t.key.empty() && std::isdigit(static_cast<unsigned char>(t.key[0])) &&
         t.key.find_first_not_of("0123456789.,") == std::string::npos;
}

struct Word {
  std::size_t length;
  double value;
  bool scale;  // multiplies what came before ("hundred", "mille", "آلاف")
};

// The longer phrase wins and a tie goes to the plain number. The lexicon's arguments for both
// kinds must be numeric, since std::stod throws otherwise.
std::optional<Word> word_at(const std::vector<Token>& in, std::size_t i, const Lexicon& lex) {
  auto number = lex.match("number", in, i);
  auto scale = lex.match("scale", in, i);
  if (number && (!scale || number->length >= scale->length))
    return Word{number->length, std::stod(number->entry->argument), false};
  if (scale) return Word{scale->length, std::stod(scale->entry->argument), true};
  return std::nullopt;
}

// Whether v can follow what is said so far below a thousand ("two hundred" + "forty",
// "soixante" + "quinze", "خمسة" + "و" + "عشرون").
bool can_add(double chunk, double v, bool after_and, const Lexicon& lex) {
  if (chunk == 0) return true;
  if (v >= 100) return false;
  // Only the part below a hundred matters from here: for 240 it is 40, so "five" may follow, while
  // after 245 or 210 it may not.
  double part = std::fmod(chunk, 100);
  if (part == 0) return true;
  if (v < 10 && std::fmod(part, 10) == 0 && part >= 20) return true;
  // 60 + 15 gives 75 and 80 + 17 gives 97.
  if (lex.rule("vigesimal") && (part == 60 || part == 80) && v >= 10 && v < 20) return true;
  // 10 + 7 gives 17.
  if (lex.rule("ten-plus-unit") && part == 10 && v >= 7 && v <= 9) return true;
  // 5, "and", 20 gives 25; without the "and" they stay two numbers.
  if (lex.rule("units-before-tens") && after_and && part < 10 && std::fmod(v, 10) == 0 && v >= 20)
    return true;
  return false;
}

}  // namespace

std::optional<double> digits_value(const std::string& s) {
  if (s.empty() || !std::isdigit(static_cast<unsigned char>(s[0]))) return std::nullopt;
  // The last separator decides. Three digits after it make it a thousands mark, so "1.200" is
  // 1200; any other count makes it the decimal one, so "1.200,50" is 1200.5.
  auto sep = s.find_last_of(".,");
  try {
    if (sep == std::string::npos) return std::stod(s);
    std::size_t after = s.size() - sep - 1;
    std::string left = s.substr(0, sep);
    left.erase(
        std::remove_if(left.begin(), left.end(), [](char c) { return c == ',' || c == '.'; }),
        left.end());
    if (after == 3) return std::stod(left + s.substr(sep + 1));
    return std::stod(left + "." + s.substr(sep + 1));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::vector<Token> split_joined_numbers(std::vector<Token> in, const Lexicon& lex) {
  if (!lex.rule("joined-numbers")) return in;
  std::vector<std::string> parts;
  for (const char* kind : {"number", "scale", "and", "half"})
    for (const auto& e : lex.entries(kind))
      if (e.words.size() == 1) parts.push_back(e.words.front());
  std::vector<Token> out;
  for (auto& t : in) {
    const std::string& w = t.key;
    if (t.punct || w.size() < 6 || std::isdigit(static_cast<unsigned char>(w[0])) ||
        lex.match("number", {t}, 0) || lex.match("scale", {t}, 0)) {
      out.push_back(std::move(t));
      continue;
    }
    // The fewest pieces that make the word, each a number word of the lexicon.
    std::vector<int> best(w.size() + 1, 1 << 20);
    // piece[n] is the last word of the shortest split of the first n bytes, from which the split
    // is walked back.
    std::vector<std::string> piece(w.size() + 1);
    best[0] = 0;
    // With "two" and "hundred" as parts, "twohundred" sets best[3] to 1 and then best[10] to 2.
    // Offsets no split reaches keep the large value and are skipped.
    for (std::size_t i = 0; i < w.size(); ++i) {
      if (best[i] >= 1 << 20) continue;
      for (const auto& p : parts)
        if (w.compare(i, p.size(), p) == 0 && best[i] + 1 < best[i + p.size()]) {
          best[i + p.size()] = best[i] + 1;
          piece[i + p.size()] = p;
        }
    }
    if (best[w.size()] < 2 || best[w.size()] >= 1 << 20) {
      out.push_back(std::move(t));
      continue;
    }
    std::vector<Token> pieces;
    for (std::size_t end = w.size(); end > 0; end -= piece[end].size()) {
      Token p;
      p.key = p.text = piece[end];
      pieces.insert(pieces.begin(), std::move(p));
    }
    // Only pieces that make one number: "zweizwei" is no number of German.
    bool half = lex.match("half", {pieces.back()}, 0).has_value();
    // join_numbers has no reading for "half" and would leave it as a second token, so a final one
    // is set aside for the test.
    std::vector<Token> number(pieces.begin(), pieces.end() - (half ? 1 : 0));
    if (number.empty() || join_numbers(number, lex).size() != 1) {
      out.push_back(std::move(t));
      continue;
    }
    // The pieces go out separately; the joined number of the test is dropped and a later
    // join_numbers adds them up.
    for (auto& p : pieces) out.push_back(std::move(p));
  }
  return out;
}

std::vector<Token> join_numbers(std::vector<Token> in, const Lexicon& lex) {
  std::vector<Token> out;
  auto scale_at = [&](std::size_t k) {
    auto w = k < in.size() ? word_at(in, k, lex) : std::nullopt;
    return w && w->scale;
  };
  for (std::size_t i = 0; i < in.size();) {
    const Token& first = in[i];
    bool digits = is_digits(first) && digits_value(first.key).has_value();
    auto first_word = digits ? std::nullopt : word_at(in, i, lex);
    // An article counts as one only right before a scale word, as in "a hundred"; elsewhere it
    // stays an ordinary word.
    bool article = !digits && !first_word && lex.has("article", first.key) && scale_at(i + 1);
    if (!digits && !first_word && !article) {
      out.push_back(std::move(in[i]));
      ++i;
      continue;
    }
    // chunk is the group being said and total what scales have closed. "Two thousand three hundred
    // forty" takes chunk to 2, total to 2000, then chunk to 3, 300 and 340, for 2340.
    double total = 0, chunk = 0;
    std::string text;
    std::size_t j = i;
    bool any_word = false, after_and = false;
    auto take = [&](std::size_t from, std::size_t to) {
      for (std::size_t x = from; x < to; ++x) text += (text.empty() ? "" : " ") + in[x].text;
    };
    if (digits) {
      chunk = *digits_value(first.key);
      take(i, i + 1);
      j = i + 1;
    } else if (article) {
      chunk = 1;
      take(i, i + 1);
      j = i + 1;
    }
    while (j < in.size()) {
      const Token& w = in[j];
      if (w.punct) break;
      // "Hundred and five" goes on to 105, but in "two and five" the 5 cannot be added, so the
      // number ends and "and" remains a word.
      if (lex.has("and", w.key) && (any_word || digits) && j + 1 < in.size()) {
        auto next = word_at(in, j + 1, lex);
        if (next && !next->scale && can_add(chunk, next->value, true, lex) &&
            (chunk > 0 || total > 0) && next->value < 1000) {
          take(j, j + 1);
          ++j;
          after_and = true;
          continue;
        }
        break;
      }
      if (lex.has("point", w.key) && (any_word || digits) && j + 1 < in.size() &&
          (word_at(in, j + 1, lex) || is_digits(in[j + 1]))) {
        // decimals read digit by digit, or as one group ("point five zero", "virgule cinquante")
        std::string decimals;
        std::size_t k = j + 1;
        while (k < in.size()) {
          if (is_digits(in[k]) && in[k].key.find_first_not_of("0123456789") == std::string::npos) {
            decimals += in[k].key;
            ++k;
            continue;
          }
          auto d = word_at(in, k, lex);
          if (!d || d->scale || d->value >= 100) break;
          int v = static_cast<int>(d->value);
          // Single digits in words are strung together up to two: "point five zero" gives "50".
          if (v < 10 && decimals.size() < 2) {
            decimals += std::to_string(v);
            k += d->length;
            continue;
          }
          if (!decimals.empty()) break;
          k += d->length;
          auto unit = word_at(in, k, lex);
          // A group may be tens and a unit, so "point forty five" gives "45".
          if (v >= 20 && unit && !unit->scale && unit->value < 10) {
            v += static_cast<int>(unit->value);
            k += unit->length;
          }
          decimals = std::to_string(v);
          break;
        }
        if (decimals.empty() || decimals.size() > 6) break;
        chunk += std::stod("0." + decimals);
        take(j, k);
        j = k;
        // Nothing can follow the decimals, so the number ends here.
        break;
      }
      auto word = word_at(in, j, lex);
      if (!word) break;
      double v = word->value;
      if (word->scale && v == 100) {
        // "Hundred" alone is 100, and it multiplies only a whole chunk from 1 to 9; after anything
        // else it starts a new number.
        if (chunk == 0 && total == 0 && !any_word && !digits)
          chunk = 100;
        else if (chunk >= 1 && chunk < 10 && std::floor(chunk) == chunk)
          chunk *= 100;
        else
          break;
      } else if (word->scale) {
        if (chunk == 0 && (total > 0 || any_word || digits)) break;  // "thousand thousand"
        // Scales may not grow: after "two thousand three", a "million" ends the number instead of
        // multiplying the 3.
        if (total > 0 && total < v) break;
        total += (chunk == 0 ? 1 : chunk) * v;
        chunk = 0;
      } else if (v >= 1000) {
        // A single word worth a thousand or more can only open a number; it goes to total so that
        // chunk is free for what follows.
        if (total > 0 || chunk > 0) break;
        total = v;
      } else if (can_add(chunk, v, after_and, lex) && !(digits && chunk > 0 && !any_word)) {
        // Bare digits are not extended by a plain number word: "20 five" stays two numbers, while
        // "5 thousand two" is 5002 because a scale came between.
        chunk += v;
      } else {
        break;
      }
      after_and = false;
      any_word = true;
      take(j, j + word->length);
      j += word->length;
    }
    // A trailing "and" that joined nothing is the sentence's again.
    Token n;
    n.text = text;
    n.key = fold(text);
    n.number = total + chunk;
    n.digits = digits && !any_word;
    // Weak only when the number is that one word. first_word is set here, since neither digits nor
    // an article began the number.
    n.weak_number =
        !digits && !article && j == i + first_word->length && lex.has("weak", first.key);
    out.push_back(std::move(n));
    // The first word always fits an empty chunk and total, so j has moved past i and the loop
    // advances.
    i = j;
  }
  // "twelve ninety-nine", "1 eighty", "dos con cincuenta": a price said as two numbers, its
  // cents second and in words.
  if (lex.rule("paired-price")) {
    std::vector<Token> paired;
    for (std::size_t i = 0; i < out.size(); ++i) {
      Token& a = out[i];
      std::size_t b = i + 1;
      // A joining word such as "con" is stepped over only when a token follows it.
      if (b + 1 < out.size() && !out[b].number && !out[b].punct &&
          lex.has("minor-join", out[b].key))
        ++b;
      auto whole = [](const Token& t, double from, double to) {
        return t.number && *t.number >= from && *t.number < to &&
               std::floor(*t.number) == *t.number;
      };
      // The first pass leaves "twelve ninety nine" as 12 and 99, since 90 cannot be added to 12;
      // here they become 12.99. Cents below 10 are not paired, so "twelve five" remains two
      // numbers.
      if (b < out.size() && whole(a, 1, 100) && whole(out[b], 10, 100) && !out[b].digits &&
          !out[b].weak_number) {
        Token n = a;
        n.number = *a.number + *out[b].number / 100;
        for (std::size_t k = i + 1; k <= b; ++k) n.text += " " + out[k].text;
        n.key = fold(n.text);
        n.digits = false;
        n.weak_number = false;
        paired.push_back(std::move(n));
        // Skips the cents and any joining word, which are now in the paired token's text.
        i = b;
        continue;
      }
      paired.push_back(std::move(a));
    }
    out = std::move(paired);
  }
  return out;
}

}  // namespace quibra::ai
