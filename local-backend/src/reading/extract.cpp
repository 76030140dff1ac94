#include "reading/extract.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "reading/dates.hpp"
#include "reading/lexicon.hpp"
#include "reading/numbers.hpp"
#include "reading/segment.hpp"

namespace quibra::ai {
namespace {

bool integral(const Token& t) {
  return t.number && std::floor(*t.number) == *t.number;
}

// "وعشرون" -> "و" "عشرون": a joined letter is split off where the rest is a word this
// language knows, a number, or starts with the article.
std::vector<Token> split_joined_letters(std::vector<Token> in, const Context& ctx) {
  const Lexicon& lex = ctx.lexicon;
  if (lex.entries("prefix").empty()) return in;
  std::vector<Token> out;
  for (auto& t : in) {
    bool split = false;
    if (!t.punct) {
      for (const auto& p : lex.entries("prefix")) {
        const std::string& letter = p.words.front();
        if (t.key.size() < letter.size() + 4 || t.key.compare(0, letter.size(), letter) != 0)
          continue;
        std::string rest = t.key.substr(letter.size());
        Token probe;
        probe.key = rest;
        bool known =
            lex.vocabulary().count(rest) > 0 || std::isdigit(static_cast<unsigned char>(rest[0])) ||
            (rest.size() >= 8 && rest.compare(0, 4, "ال") == 0) || ctx.currency_at({probe}, 0) > 0;
        if (!known) continue;
        Token head;
        head.key = letter;
        head.text = letter;
        Token tail;
        tail.key = rest;
        tail.text =
            t.text.compare(0, letter.size(), letter) == 0 ? t.text.substr(letter.size()) : rest;
        while (tail.text.size() >= 2 && static_cast<unsigned char>(tail.text[0]) == 0xD9 &&
               static_cast<unsigned char>(tail.text[1]) >= 0x8B &&
               static_cast<unsigned char>(tail.text[1]) <= 0x92)
          tail.text.erase(0, 2);  // a vowel mark left on the letter
        out.push_back(std::move(head));
        out.push_back(std::move(tail));
        split = true;
        break;
      }
    }
    if (!split) out.push_back(std::move(t));
  }
  return out;
}

// Cents said after the currency: "four dollars fifty", "douze euros cinquante", "cuatro euros
// con cincuenta", "eighty-four euros and fifty cents"; and "fifty cents" alone.
std::vector<Token> join_cents(std::vector<Token> t, const Context& ctx) {
  const Lexicon& lex = ctx.lexicon;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!integral(t[i]) || t[i].weak_number) continue;
    if (auto minor = lex.match("minor", t, i + 1)) {
      t[i].number = *t[i].number / 100;
      t.erase(t.begin() + static_cast<long>(i + 1),
              t.begin() + static_cast<long>(i + 1 + minor->length));
      continue;
    }
    std::size_t n = ctx.currency_at(t, i + 1);
    if (n == 0) continue;
    std::size_t k = i + 1 + n;
    auto join = lex.match("minor-join", t, k);
    std::size_t m = k + (join ? join->length : 0);
    if (m >= t.size() || !integral(t[m]) || t[m].weak_number || *t[m].number < 1 ||
        *t[m].number > 99)
      continue;
    auto minor = lex.match("minor", t, m + 1);
    bool cents = minor.has_value();
    if (!cents) {
      // Without "cents" the number must not be a price or a day of its own, and an "and"
      // may as well start the next item.
      bool own_price = ctx.currency_at(t, m + 1) > 0;
      bool a_day = lex.match("days", t, m + 1) || lex.match("month", t, m + 1);
      // ... unless nothing follows it: "ventotto euro e cinquanta" says no other item.
      bool ends = m + 1 == t.size() || t[m + 1].punct;
      bool and_next = join && lex.has("split", t[k].key) && !ends;
      cents = !own_price && !a_day && !and_next;
    }
    if (!cents) continue;
    t[i].number = *t[i].number + *t[m].number / 100;
    t[i].digits = false;
    std::size_t end = m + 1 + (minor ? minor->length : 0);
    t.erase(t.begin() + static_cast<long>(k), t.begin() + static_cast<long>(end));
  }
  return t;
}

bool plain_digits(const Token& t, std::size_t min, std::size_t max) {
  return t.digits && t.key.size() >= min && t.key.size() <= max &&
         t.key.find_first_not_of("0123456789") == std::string::npos;
}

// "2 300 dirhams", "1 800 €": groups of three digits after a first group are one number when a
// currency stands by it; without one they may as well be a phone number said in groups.
std::vector<Token> join_digit_groups(std::vector<Token> t, const Context& ctx) {
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    if (!plain_digits(t[i], 1, 3)) continue;
    // Up to a trillion: nobody dictates a price past it.
    std::size_t j = i + 1;
    while (j < t.size() && j < i + 5 && plain_digits(t[j], 3, 3)) ++j;
    if (j == i + 1 || (j < t.size() && plain_digits(t[j], 3, 3))) continue;
    bool sign_before = i > 0 && ctx.currency_at(t, i - 1) == 1;
    if (!sign_before && ctx.currency_at(t, j) == 0) continue;
    std::string joined;
    for (std::size_t k = i; k < j; ++k) joined += t[k].key;
    t[i].key = joined;
    t[i].text = joined;
    t[i].number = std::strtod(joined.c_str(), nullptr);
    t.erase(t.begin() + static_cast<long>(i + 1), t.begin() + static_cast<long>(j));
  }
  return t;
}

// "quince y medio", "trois euros et demi", "seven dirhams and a half": half a unit more.
std::vector<Token> join_halves(std::vector<Token> t, const Context& ctx) {
  const Lexicon& lex = ctx.lexicon;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!integral(t[i]) || t[i].weak_number) continue;
    std::size_t at = i + 1 + ctx.currency_at(t, i + 1);
    auto half = lex.match("half", t, at);
    if (!half) continue;
    t[i].number = *t[i].number + 0.5;
    t[i].digits = false;
    t.erase(t.begin() + static_cast<long>(at), t.begin() + static_cast<long>(at + half->length));
  }
  return t;
}

// Numbers that are no price: a time ("at 7 pm", "à 20 heures", "a las 9", "الساعة ٧"), a
// numbered thing ("room 204", "gate 14", "order number 5531"), a phone number said in digits.
// One with a currency by it is a price all the same.
void mark_non_prices(std::vector<Token>& t, const Context& ctx) {
  const Lexicon& lex = ctx.lexicon;
  auto priced = [&](std::size_t i) {
    return ctx.currency_at(t, i + 1) > 0 || (i > 0 && ctx.currency_at(t, i - 1) == 1);
  };
  auto lead_ends_at = [&](const std::string& kind, std::size_t i) {
    for (std::size_t back = 1; back <= 3 && back <= i; ++back)
      if (auto m = lex.match(kind, t, i - back); m && m->length == back) return true;
    return false;
  };
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!t[i].number || priced(i)) continue;
    bool time = lead_ends_at("time-lead", i) || lex.match("time-after", t, i + 1).has_value();
    // "flight AT 205": one short word may stand between the thing and its number
    bool numbered = lead_ends_at("numbered", i) ||
                    (i >= 2 && !t[i - 1].punct && !t[i - 1].number && t[i - 1].key.size() <= 3 &&
                     lead_ends_at("numbered", i - 1));
    bool phone = t[i].digits &&
                 ((t[i].key.size() >= 2 && t[i].key[0] == '0') || (plain_digits(t[i], 7, 15)));
    if (time || numbered || phone) t[i].not_price = true;
  }
  // Three digit groups or more in a row, with no word between, are a phone number.
  for (std::size_t i = 0; i < t.size();) {
    std::size_t j = i;
    while (j < t.size() && t[j].digits && t[j].number) ++j;
    if (j - i >= 3 && !priced(j - 1))
      for (std::size_t k = i; k < j; ++k) t[k].not_price = true;
    i = j > i ? j : i + 1;
  }
}

// Where a phrase of the kind starts at i, punctuation between its words allowed ("no, wait");
// answers the index after it.
std::optional<std::size_t> phrase_across_commas(const std::string& kind,
                                                const std::vector<Token>& t, std::size_t i,
                                                const Lexicon& lex) {
  if (i >= t.size() || t[i].punct) return std::nullopt;
  for (const auto& e : lex.entries(kind)) {
    std::size_t k = i, w = 0;
    while (w < e.words.size() && k < t.size()) {
      if (t[k].punct && w > 0) {
        ++k;
        continue;
      }
      if (t[k].punct || t[k].number || t[k].key != e.words[w]) break;
      ++k, ++w;
    }
    if (w == e.words.size()) return k;
  }
  return std::nullopt;
}

// A recogniser hears no commas and may lose the "and": "pizza 16 euros drinks 9 euros" is two
// items, cut after the first price, since descriptions come before their amount.
std::vector<Segment> cut_between_prices(Segment piece, const Context& ctx) {
  std::vector<Segment> out;
  auto& toks = piece.tokens;
  std::size_t start = 0, price_end = 0;
  bool words_since_price = false;
  for (std::size_t i = 0; i < toks.size(); ++i) {
    std::size_t currency = toks[i].number ? ctx.currency_at(toks, i + 1) : 0;
    if (currency == 0) {
      if (price_end > start && i >= price_end && !toks[i].punct && !toks[i].number)
        words_since_price = true;
      continue;
    }
    if (price_end > start && words_since_price) {
      out.push_back(Segment{
          {toks.begin() + static_cast<long>(start), toks.begin() + static_cast<long>(price_end)},
          out.empty() && piece.corrects_previous});
      start = price_end;
    }
    price_end = i + 1 + currency;
    words_since_price = false;
    i = price_end - 1;
  }
  out.push_back(Segment{{toks.begin() + static_cast<long>(start), toks.end()},
                        out.empty() && piece.corrects_previous});
  return out;
}

// Cuts the sentence at "and", "et", "y", "و", full stops and self-corrections; a piece without
// an amount belongs to its neighbour ("bread and milk for 50").
std::vector<Segment> split(const std::vector<Token>& all, const Context& ctx) {
  const Lexicon& lex = ctx.lexicon;
  std::vector<Segment> pieces(1);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Token& tok = all[i];
    if (auto end = phrase_across_commas("correction", all, i, lex);
        end && pieces.back().has_amount()) {
      pieces.emplace_back();
      pieces.back().corrects_previous = true;
      i = *end - 1;
      continue;
    }
    bool cut = (!tok.punct && !tok.number && lex.has("split", tok.key)) ||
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
    for (auto& part : cut_between_prices(std::move(p), ctx)) priced.push_back(std::move(part));
  std::vector<Segment> out;
  std::vector<Token> pending;
  for (auto& p : priced) {
    if (p.corrects_previous) {
      out.push_back(std::move(p));
      continue;
    }
    if (!p.has_amount()) {
      if (!out.empty() && pending.empty())
        out.back().tokens.insert(out.back().tokens.end(), p.tokens.begin(), p.tokens.end());
      else
        pending.insert(pending.end(), p.tokens.begin(), p.tokens.end());
      continue;
    }
    Segment s;
    s.tokens = std::move(pending);
    pending.clear();
    s.tokens.insert(s.tokens.end(), p.tokens.begin(), p.tokens.end());
    out.push_back(std::move(s));
  }
  if (!pending.empty()) {
    if (out.empty())
      out.push_back(Segment{pending});
    else
      out.back().tokens.insert(out.back().tokens.end(), pending.begin(), pending.end());
  }
  return out;
}

// What the speaker took back is replaced by what they said instead.
void correct(ReadItem& item, const ReadItem& fix) {
  if (fix.said_amount) item.amount = fix.amount;
  if (fix.said_currency) item.currency = fix.currency;
  if (fix.said_date) item.date = fix.date, item.said_date = true;
  if (fix.said_item) item.item = fix.item, item.category = fix.category;
  if (!fix.wallet.empty()) item.wallet = fix.wallet;
  if (!fix.merchant.empty()) item.merchant = fix.merchant;
  if (fix.is_recurring) item.is_recurring = true, item.frequency = fix.frequency;
}

}  // namespace

std::vector<Token> read_tokens(const std::string& text, const Context& ctx) {
  auto tokens = split_joined_numbers(split_joined_letters(tokenize(text), ctx), ctx.lexicon);
  tokens = join_digit_groups(join_numbers(std::move(tokens), ctx.lexicon), ctx);
  tokens = join_cents(join_halves(std::move(tokens), ctx), ctx);
  mark_non_prices(tokens, ctx);
  return tokens;
}

std::string apply_replacements(const std::string& transcript,
                               const std::vector<Replacement>& replacements) {
  std::string out = transcript;
  for (const auto& r : replacements) {
    std::string from = fold(r.from);
    if (from.empty()) continue;
    std::string result;
    std::size_t i = 0;
    // Compare folded characters one by one so accents in the transcript survive elsewhere.
    while (i < out.size()) {
      bool start_ok = i == 0 || !is_word_byte(static_cast<unsigned char>(out[i - 1]));
      bool hit = false;
      if (start_ok) {
        for (std::size_t len = from.size(); len <= from.size() + 8 && i + len <= out.size();
             ++len) {
          if (fold(out.substr(i, len)) != from) continue;
          bool end_ok =
              i + len == out.size() || !is_word_byte(static_cast<unsigned char>(out[i + len]));
          if (!end_ok) continue;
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

std::vector<Item> extract_items(const std::string& transcript, const Request& request,
                                const std::string& today, const std::string& language) {
  std::string code = language_of(language.empty() ? request.language : language, transcript);
  Context ctx{request, lexicon_for(code), today_of(today)};
  std::vector<ReadItem> items;
  for (auto& piece : split(read_tokens(transcript, ctx), ctx)) {
    if (piece.corrects_previous && !items.empty()) {
      if (auto fix = read_segment(piece.tokens, ctx, false)) correct(items.back(), *fix);
      continue;
    }
    if (auto item = read_segment(piece.tokens, ctx)) items.push_back(*item);
  }
  // What is said once for the whole sentence ("yesterday", "in euros", "from my business wallet")
  // holds for the pieces that did not say otherwise.
  // A date carries forward only: in "coffee 20 and taxi 35 yesterday" the coffee may be today's.
  std::string shared_currency, shared_wallet, date_so_far;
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
  return {items.begin(), items.end()};
}

}  // namespace quibra::ai
