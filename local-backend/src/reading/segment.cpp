/*
 * Reads one item out of the tokens of one piece of a sentence. read_segment drives the steps in a
 * fixed order, and they work together through Token::used: a step marks the words it recognises,
 * and the later ones pass over them. Context holds what they all read against, above all the
 * currency phrases, which its constructor sorts so that the longest is tried first. Currencies are
 * taken first, because both the search for a debtor's name and the scoring of the amount depend on
 * them. The description comes last and is built from the words nobody took.
 */
#include "reading/segment.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "reading/categories.hpp"

namespace quibra::ai {
namespace {

// The bound is tested first, so callers may pass an index just past the end, as pick_wallet does
// for the word after a name.
bool free_at(const std::vector<Token>& t, std::size_t k) {
  return k < t.size() && !t[k].used && !t[k].punct;
}

// Strips the first listed prefix that fits, then capitalizes. Sizes are in bytes: at least three
// must remain after the prefix, so a single two-byte Arabic letter is never left as a name.
std::string person_name(const Token& t, const Lexicon& lex) {
  std::string text = t.text;
  for (const auto& e : lex.entries("person-prefix")) {
    const std::string& p = e.phrase;
    if (text.size() > p.size() + 2 && text.compare(0, p.size(), p) == 0) {
      text = text.substr(p.size());
      break;
    }
  }
  return capitalize(text);
}

// Replaces the first "{who}" only, 5 being its length; a text without it comes back unchanged.
std::string with_who(std::string text, const std::string& who) {
  auto at = text.find("{who}");
  if (at != std::string::npos) text.replace(at, 5, who);
  return text;
}

}  // namespace

// Stricter than find_amount on weak numbers, which do not count here even beside a currency, and
// looser on the rest: neither the used flag nor the value is looked at.
bool Segment::has_amount() const {
  for (const auto& t : tokens)
    if (t.number && !t.weak_number && !t.not_price) return true;
  return false;
}

// The request and the lexicon are kept as references, so both must outlive the Context. The order
// in which phrases are added matters: it decides between phrases with the same number of words.
Context::Context(const Request& request_, const Lexicon& lexicon_, Day today_)
    : request(request_), lexicon(lexicon_), today(today_) {
  auto add = [&](const std::string& phrase, const std::string& code) {
    auto w = words_of(phrase);
    // An empty phrase would match at any index with length 0, and currency_at would then write a
    // code while reporting that nothing was found.
    if (!w.empty()) currencies.push_back({w, code});
  };
  for (const auto& c : request.currencies) {
    for (const auto& f : c.spoken_forms) {
      add(f, c.code);
      // A spoken form "dirham" also adds "dirhams"; one that already ends in "s" is left as it is.
      if (!f.empty() && f.back() != 's') add(f + "s", c.code);
    }
    add(c.code, c.code);
    add(c.display_name, c.code);
    if (!c.display_name.empty()) add(c.display_name + "s", c.code);
    if (!c.symbol.empty()) {
      std::vector<std::string> keys;
      for (auto& t : tokenize(c.symbol)) keys.push_back(t.key);
      if (!keys.empty()) currencies.push_back({keys, c.code});
    }
  }
  // Every language's forms: "dollars" is said in a French sentence too. A form several
  // currencies share ("درهم") is the first of them the user has.
  auto offered = [&](const std::string& code) {
    for (const auto& c : request.currencies)
      if (c.code == code) return true;
    return false;
  };
  auto add_lexicon = [&](const Lexicon& lex) {
    for (const auto& e : lex.entries("currency")) {
      std::istringstream codes(e.argument);
      std::string code, chosen;
      while (codes >> code) {
        // The first code listed is the fallback. With the argument "MAD AED", a user who has only
        // AED gets AED, and a user who has neither gets MAD.
        if (chosen.empty()) chosen = code;
        if (offered(code)) {
          chosen = code;
          break;
        }
      }
      if (!chosen.empty()) currencies.push_back({e.words, chosen});
    }
  };
  // The sentence's own language goes in before the others, so its reading wins when another
  // language has an equally long phrase.
  add_lexicon(lexicon);
  for (const auto& lex : all_lexicons())
    if (&lex != &lexicon) add_lexicon(lex);
  // Longest first, so that a two-word currency is not cut short by a one-word phrase it starts
  // with. The sort has to be stable: it keeps the user's own forms ahead of the lexicons' among
  // phrases of equal length.
  std::stable_sort(currencies.begin(), currencies.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

// Returns the first phrase that fits, which is the longest because of the constructor's sort.
// Tokens that are used, punctuation or numbers break a match, so a currency already taken is not
// found twice.
std::size_t Context::currency_at(const std::vector<Token>& toks, std::size_t i,
                                 std::string* code) const {
  for (const auto& [phrase, c] : currencies) {
    if (i + phrase.size() > toks.size()) continue;
    bool ok = true;
    for (std::size_t k = 0; k < phrase.size() && ok; ++k)
      ok = !toks[i + k].used && !toks[i + k].punct && !toks[i + k].number &&
           toks[i + k].key == phrase[k];
    if (!ok) continue;
    if (code) *code = c;
    return phrase.size();
  }
  return 0;
}

std::string Context::default_currency() const {
  return request.main_currency;
}

// Empty when the id is unknown or the category has no names; read_segment then falls back to a
// general text.
std::string Context::category_name(const std::string& id) const {
  for (const auto& c : request.categories)
    if (c.id == id && !c.names.empty()) return c.names.front();
  return {};
}

Currencies find_currencies(std::vector<Token>& toks, const Context& ctx) {
  Currencies out;
  for (std::size_t i = 0; i < toks.size(); ++i) {
    std::string code;
    std::size_t n = ctx.currency_at(toks, i, &code);
    if (n == 0) continue;
    for (std::size_t k = 0; k < n; ++k) toks[i + k].used = true;
    if (out.first.empty()) out.first = code;
    // The index of the phrase's first token, which find_amount compares with the positions of
    // numbers.
    out.at.push_back(i);
    // The loop adds the last step: a two-word phrase at 4 sets i to 5, and the search goes on at
    // 6.
    i += n - 1;
  }
  return out;
}

// Takes every recurrence phrase in the piece, but the first frequency that is not empty stays. A
// "recurring" phrase only says that there is a recurrence and gives no frequency.
Recurrence find_recurrence(std::vector<Token>& t, const Context& ctx) {
  Recurrence r;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (auto m = ctx.lexicon.match("every", t, i)) {
      for (std::size_t k = 0; k < m->length; ++k) t[i + k].used = true;
      r.found = true;
      if (r.frequency.empty()) r.frequency = m->entry->argument;
      i += m->length - 1;
      continue;
    }
    // "every 3 months" with the number already read as one
    for (const auto& e : ctx.lexicon.entries("every")) {
      // Only phrases of three words or more are tried here. The word "3" in a phrase accepts any
      // token whose value is 3, such as a spoken "three"; the other words must equal the token's
      // key and must not be numbers.
      if (e.words.size() < 3 || i + e.words.size() > t.size()) continue;
      bool ok = true;
      for (std::size_t k = 0; k < e.words.size() && ok; ++k) {
        const Token& tok = t[i + k];
        if (tok.used || tok.punct)
          ok = false;
        else if (tok.number && e.words[k] == "3")
          ok = *tok.number == 3;
        else
          ok = tok.key == e.words[k] && !(tok.number && e.words[k] != "3");
      }
      if (!ok) continue;
      for (std::size_t k = 0; k < e.words.size(); ++k) t[i + k].used = true;
      r.found = true;
      if (r.frequency.empty()) r.frequency = e.argument;
      break;
    }
    if (auto m = ctx.lexicon.match("recurring", t, i)) {
      for (std::size_t k = 0; k < m->length; ++k) t[i + k].used = true;
      r.found = true;
    }
  }
  // A recurrence said without a period counts as monthly.
  if (r.found && r.frequency.empty()) r.frequency = "monthly";
  return r;
}

std::string Debt::direction() const {
  if (kind == "owe" || kind == "borrowed") return "owed_by_me";
  if (kind == "lent" || kind == "owed_to_me") return "owed_to_me";
  return "unspecified";
}

// Looks for debt phrases and for the person each one concerns. Where the name stands depends on
// the kind: before the phrase for "owed_to_me", otherwise right after it, after a lead word,
// before a closing verb, or joined to its preposition, tried in that order.
Debt find_debt(std::vector<Token>& t, const Context& ctx) {
  const Lexicon& lex = ctx.lexicon;
  Debt d;
  // Passes over skip words, then accepts the next token only if it can be a name: free, and no
  // number, filler or currency. Gives no index when that token fails, rather than searching
  // further.
  auto person_at = [&](std::size_t k) -> std::optional<std::size_t> {
    while (k < t.size() && lex.has("debt-skip", t[k].key) && !t[k].used) ++k;
    if (free_at(t, k) && !t[k].number && !lex.has("filler", t[k].key) &&
        ctx.currency_at(t, k) == 0 && !lex.match("number", t, k))
      return k;
    return std::nullopt;
  };
  for (std::size_t i = 0; i < t.size(); ++i) {
    auto m = lex.match("debt", t, i);
    if (!m) continue;
    std::string kind = m->entry->argument;
    d.found = true;
    // "I owe her", "je lui dois": a pronoun says who without naming anyone.
    for (auto& tok : t)
      if (!tok.punct && lex.has("pronoun", tok.key)) tok.used = true;
    // "debt" does not say who owes, so a later, more exact phrase may replace it; once an exact
    // kind is set it stays.
    if (d.kind.empty() || d.kind == "debt") d.kind = kind;
    std::size_t end = i + m->length;
    for (std::size_t k = i; k < end; ++k) t[k].used = true;
    if (kind == "owed_to_me") {
      // "Sam owes me 50", "Sam me doit 50", "Juan me debe 50", "أحمد يدين لي"
      std::size_t b = i;
      // There is no test of the used flag, so this works even when the pronoun pass above has
      // already taken the word. With the phrase matched at 2 and such a word at 1, b becomes 1 and
      // the name is read at 0.
      if (b > 0 && lex.has("owed-me", t[b - 1].key)) t[--b].used = true;
      if (b > 0 && free_at(t, b - 1) && !t[b - 1].number && !lex.has("filler", t[b - 1].key)) {
        d.person = person_name(t[b - 1], lex);
        t[b - 1].used = true;
      }
      if (end < t.size() && lex.has("owed-me", t[end].key)) t[end].used = true;
      i = end - 1;
      continue;
    }
    // the person follows the verb, or a "to"/"from"/"à" later in the sentence
    if (auto p = person_at(end); p && kind != "debt" && t[*p].key != "money") {
      d.person = person_name(t[*p], lex);
      // The skip words between the verb and the name are taken too, or they would turn up in the
      // description.
      for (std::size_t x = end; x <= *p; ++x) t[x].used = true;
    } else {
      for (std::size_t k = end; k < t.size(); ++k) {
        if (t[k].used || !lex.has("debt-lead", t[k].key)) continue;
        if (auto q = person_at(k + 1)) {
          d.person = person_name(t[*q], lex);
          t[k].used = t[*q].used = true;
          break;
        }
      }
      // A verb at the end, its person before it: "ich habe Nadia 300 Dirham geliehen"
      if (d.person.empty() && kind != "debt" && lex.rule("debt-person-before"))
        for (std::size_t k = i; k-- > 0;) {
          // In the German example the walk back from "geliehen" passes "Dirham", already taken as
          // a currency, and 300, a number, and stops at "Nadia".
          if (!free_at(t, k) || t[k].number || lex.has("filler", t[k].key) ||
              ctx.currency_at(t, k) > 0)
            continue;
          d.person = person_name(t[k], lex);
          t[k].used = true;
          break;
        }
      // Arabic joins the "to" to the name: "لأحمد"
      if (d.person.empty() && kind != "debt")
        for (std::size_t k = end; k < t.size(); ++k) {
          if (!free_at(t, k) || t[k].number) continue;
          std::string name = person_name(t[k], lex);
          // person_name differs from plain capitalizing only when it has stripped a prefix, so a
          // difference shows that the preposition was there.
          if (name != capitalize(t[k].text)) {
            d.person = name;
            t[k].used = true;
            break;
          }
        }
    }
    // Goes on right after the phrase, not after the person, so a second phrase further on is still
    // seen.
    i = end - 1;
  }
  return d;
}

// Scores each candidate: 4 for standing beside a currency, 1 for a lead word before it, minus 5
// for a weak number. In "2 coffees 5 euros" the 2 scores 0 and the 5 scores 4, so 5 is the amount.
std::size_t find_amount(const std::vector<Token>& t, const Currencies& currencies,
                        const Context& ctx) {
  int best_score = -100;
  std::size_t best = t.size();
  for (std::size_t i = 0; i < t.size(); ++i) {
    // Nobody dictates a price past a trillion; such a number is a misheard or hostile one.
    if (!t[i].number || t[i].used || t[i].not_price || *t[i].number <= 0 || *t[i].number > 1e12)
      continue;
    bool beside = false;
    // Here c is where a currency phrase starts: just after the number, just before it, or two
    // tokens before it, which covers a two-word currency said first.
    for (auto c : currencies.at)
      if (c == i + 1 || c + 1 == i || c + 2 == i) beside = true;
    if (t[i].weak_number && !beside) continue;  // "a coffee" is no price
    int score = (t[i].weak_number ? -5 : 0) + (beside ? 4 : 0);
    if (i > 0 && ctx.lexicon.has("amount-lead", t[i - 1].key)) score += 1;
    // Strictly greater, so the earliest of equal candidates wins.
    if (score > best_score) best_score = score, best = i;
  }
  return best;
}

// A wallet is named by the words of its name (generic words aside).
std::string pick_wallet(std::vector<Token>& t, const Context& ctx) {
  const Lexicon& lex = ctx.lexicon;
  // Asks every language, since a wallet's name need not be in the language of the sentence.
  auto generic = [&](const std::string& w) {
    for (const auto& l : all_lexicons())
      if (l.has("wallet-word", w) || l.has("wallet-lead", w)) return true;
    return false;
  };
  int best = 0;
  std::string best_name;
  std::vector<std::size_t> best_at;
  for (const auto& w : ctx.request.wallets) {
    std::vector<std::string> name;
    for (const auto& x : words_of(w.name))
      if (!generic(x)) name.push_back(x);
    // A name made only of generic words keeps them all, or that wallet could never be found.
    if (name.empty()) name = words_of(w.name);
    if (name.empty()) continue;
    for (std::size_t i = 0; i + name.size() <= t.size(); ++i) {
      bool ok = true;
      for (std::size_t k = 0; k < name.size() && ok; ++k)
        ok = free_at(t, i + k) && t[i + k].key == name[k];
      if (!ok) continue;
      // Each word of the name gives 4, a wallet word after it 4, and lead words before it 2 in
      // all. Against the minimum of 6 below, "personal" alone fails with 4, "my personal" passes
      // with 6 if "my" is a lead word, and a two-word name passes by itself with 8.
      int score = static_cast<int>(name.size()) * 4;
      // "from my personal wallet": the words around it belong to the wallet too
      std::vector<std::size_t> at;
      for (std::size_t k = 0; k < name.size(); ++k) at.push_back(i + k);
      std::size_t after = i + name.size();
      if (free_at(t, after) && lex.has("wallet-word", t[after].key))
        score += 4, at.push_back(after);
      std::size_t b = i;
      // "avec mon portefeuille personal", "بطاقة العمل": the generic word before the name
      while (b > 0 && free_at(t, b - 1) &&
             (lex.has("wallet-lead", t[b - 1].key) || lex.has("wallet-word", t[b - 1].key)))
        at.push_back(--b);
      if (b < i) score += 2;
      if (score > best) best = score, best_name = w.name, best_at = at;
    }
  }
  if (best < 6) return {};  // a bare common word ("personal") needs "wallet" or "from my" to count
  // Words are taken only for the winner, so candidates that lose or score too low leave theirs to
  // the later steps.
  for (auto k : best_at) t[k].used = true;
  return best_name;
}

// Reads up to two words after a merchant lead word, stopping at a number, place, filler or taken
// token. A lead word with no name behind it is left unmarked, and the next one is tried.
std::string find_merchant(std::vector<Token>& t, const Context& ctx) {
  const Lexicon& lex = ctx.lexicon;
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i].used || !lex.has("merchant", t[i].key)) continue;
    std::size_t k = i + 1;
    std::string name;
    std::vector<std::size_t> at;
    while (at.size() < 2 && free_at(t, k) && !t[k].number && !lex.has("place", t[k].key) &&
           !lex.has("filler", t[k].key)) {
      if (!name.empty()) name += ' ';
      name += capitalize(t[k].text);
      at.push_back(k++);
    }
    if (name.empty()) continue;
    t[i].used = true;
    for (auto x : at) t[x].used = true;
    return name;
  }
  return {};
}

std::string description(const std::vector<Token>& t, const Context& ctx) {
  // Starts with one empty run so that back() is valid. The runs hold pointers into t, which does
  // not change here.
  std::vector<std::vector<const Token*>> runs(1);
  for (const auto& tok : t) {
    if (tok.used || tok.punct || tok.number) {
      if (!runs.back().empty()) runs.emplace_back();
      continue;
    }
    runs.back().push_back(&tok);
  }
  // Fillers are dropped at the ends of a run only; those in the middle stay, so that the phrase
  // still reads naturally. A run of nothing but fillers is passed over.
  for (auto& run : runs) {
    while (!run.empty() && ctx.lexicon.has("filler", run.front()->key)) run.erase(run.begin());
    while (!run.empty() && ctx.lexicon.has("filler", run.back()->key)) run.pop_back();
    if (run.empty()) continue;
    std::string out;
    for (const auto* tok : run) out += (out.empty() ? "" : " ") + tok->text;
    return capitalize(out);
  }
  return {};
}

// The tokens come by value, so the marks made here do not reach the caller's copy.
std::optional<ReadItem> read_segment(std::vector<Token> t, const Context& ctx,
                                     bool amount_required) {
  const Lexicon& lex = ctx.lexicon;
  ReadItem it;
  auto currencies = find_currencies(t, ctx);
  Debt debt = find_debt(t, ctx);
  auto dates = find_dates(t, debt.found, lex, ctx.today);
  Recurrence rec = find_recurrence(t, ctx);

  std::size_t best = find_amount(t, currencies, ctx);
  if (best < t.size()) {
    it.amount = *t[best].number;
    it.said_amount = true;
    // Keeps the number from being matched again as part of a wallet's name.
    t[best].used = true;
  } else if (amount_required) {
    return std::nullopt;
  }
  it.currency = currencies.first.empty() ? ctx.default_currency() : currencies.first;
  it.said_currency = !currencies.first.empty();

  for (const auto& d : dates) {
    // A due date is kept apart only for a debt; otherwise it serves as the item's date. The first
    // date of each sort wins.
    if (d.due && debt.found) {
      if (it.due_date.empty()) it.due_date = format_day(d.day);
    } else if (it.date.empty()) {
      it.date = format_day(d.day);
    }
  }
  // Set before today is filled in, so that the flag tells a spoken date from a default one.
  // said_item below follows the same order.
  it.said_date = !it.date.empty();
  if (it.date.empty()) it.date = format_day(ctx.today);

  it.wallet = pick_wallet(t, ctx);
  // For a debt the person takes the merchant's place, and no merchant is searched for.
  it.merchant = debt.found ? debt.person : find_merchant(t, ctx);
  it.category = pick_category(t, ctx, it.merchant);
  it.item = description(t, ctx);
  it.said_item = !it.item.empty();

  // Debt goes before recurrence: a piece that has both is stored as a debt, without a frequency.
  if (debt.found) {
    it.is_debt = true;
    it.direction = debt.direction();
    if (it.item.empty())
      it.item = debt.person.empty() ? lex.text("text", "debt")
                                    : with_who(lex.text("text", "debt-" + debt.kind), debt.person);
  } else if (rec.found) {
    it.is_recurring = true;
    it.frequency = rec.frequency;
  }
  // An item nobody described is named after its merchant, then its category, then the language's
  // general word for an expense.
  if (it.item.empty())
    it.item = !it.merchant.empty() ? it.merchant : ctx.category_name(it.category);
  if (it.item.empty()) it.item = lex.text("text", "expense");
  return it;
}

}  // namespace quibra::ai
