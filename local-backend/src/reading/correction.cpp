// Spoken changes to the items under review: "the second one was 15", "supprime le premier",
// "cambia la categoría a salud".
#include <optional>
#include <set>

#include "reading/categories.hpp"
#include "reading/extract.hpp"
#include "reading/lexicon.hpp"
#include "reading/segment.hpp"

namespace quibra::ai {
namespace {

// Whether a phrase of the command was said, the words taken or not.
std::optional<std::size_t> command_at(const std::vector<Token>& t, const Lexicon& lex,
                                      const std::string& command, std::size_t i) {
  for (const auto& e : lex.entries("command")) {
    // A phrase running past the last token cannot match, and this check also keeps t[i + k] below
    // in range. The first entry that fits wins, and its length is the answer.
    if (e.argument != command || i + e.words.size() > t.size()) continue;
    bool ok = true;
    for (std::size_t k = 0; k < e.words.size() && ok; ++k)
      ok = !t[i + k].punct && t[i + k].key == e.words[k];
    if (ok) return e.words.size();
  }
  return std::nullopt;
}

// Tries every position and ignores the used marks, so a command still counts after an earlier step
// has taken its words.
bool says(const std::vector<Token>& t, const Lexicon& lex, const std::string& command) {
  for (std::size_t i = 0; i < t.size(); ++i)
    if (command_at(t, lex, command, i)) return true;
  return false;
}

// Which item: by position ("the second one", "le dernier"), by a word of its description.
std::optional<std::size_t> named_item(std::vector<Token>& t, const std::vector<Item>& items,
                                      const Lexicon& lex) {
  if (items.empty()) return std::nullopt;
  for (std::size_t i = 0; i < t.size(); ++i) {
    auto o = lex.match("ordinal", t, i);
    if (!o) continue;
    int n = std::stoi(o->entry->argument);
    std::optional<std::size_t> target;
    // An argument of -1 means the last item; others count from one, so with three items 2 gives
    // index 1. A position past the end of the list is passed over and the search goes on.
    if (n == -1)
      target = items.size() - 1;
    else if (static_cast<std::size_t>(n) <= items.size())
      target = static_cast<std::size_t>(n - 1);
    if (!target) continue;
    for (std::size_t k = 0; k < o->length; ++k) t[i + k].used = true;
    return target;
  }
  std::optional<std::size_t> target;
  // Without a position, the first item sharing a word with the command is taken. The inner loops
  // run on after a match, so all the words that name this item are marked and cannot later be read
  // as its new category.
  for (std::size_t i = 0; i < items.size() && !target; ++i)
    for (const auto& w : words_of(items[i].item))
      for (auto& tok : t)
        if (w.size() > 2 && !lex.has("filler", w) && singular(tok.key) == singular(w)) {
          target = i;
          tok.used = true;
        }
  return target;
}

}  // namespace

// Edits a copy of the current items and returns the whole list. Removing and adding return early;
// otherwise one item is changed field by field, each step marking or skipping tokens so that later
// steps read only what is left.
std::vector<Item> apply_correction(const std::string& correction, const Request& request,
                                   const std::string& today, const std::string& language) {
  std::vector<Item> items = request.current_items;
  std::string code = language_of(language.empty() ? request.language : language, correction);
  Context ctx{request, lexicon_for(code), today_of(today)};
  const Lexicon& lex = ctx.lexicon;
  auto t = read_tokens(correction, ctx);

  auto target = named_item(t, items, lex);
  bool explicit_target = target.has_value();
  // When no item is named, the change applies to the last one.
  if (!target && !items.empty()) target = items.size() - 1;

  if (says(t, lex, "remove")) {
    if (target && (explicit_target || items.size() == 1))
      items.erase(items.begin() + static_cast<long>(*target));
    else if (!items.empty())
      items.pop_back();
    return items;
  }
  if (says(t, lex, "add") || items.empty()) {
    std::size_t from = 0;
    // The loop runs to the end, so the new item's words start after the last "add" phrase said.
    for (std::size_t i = 0; i < t.size(); ++i)
      if (auto n = command_at(t, lex, "add", i)) from = i + *n;
    std::string rest;
    for (std::size_t i = from; i < t.size(); ++i) rest += (rest.empty() ? "" : " ") + t[i].text;
    for (auto& it : extract_items(rest, request, today, code)) items.push_back(it);
    return items;
  }
  // The list is not empty here, so target is set. The reference stays valid because nothing below
  // adds or removes items.
  Item& it = items[*target];

  for (std::size_t i = 0; i < t.size(); ++i) {
    auto n = command_at(t, lex, "rename", i);
    if (!n) continue;
    std::size_t k = i + *n;
    while (k < t.size() && command_at(t, lex, "rename-skip", k)) ++k;
    std::string text;
    // The new name runs up to the next punctuation. Its words are marked so that the amount and
    // category steps pass over them.
    for (; k < t.size() && !t[k].punct; ++k) {
      text += (text.empty() ? "" : " ") + t[k].text;
      t[k].used = true;
    }
    if (!text.empty()) it.item = capitalize(text);
  }

  auto currencies = find_currencies(t, ctx);
  if (!currencies.first.empty()) it.currency = currencies.first;
  auto recurrence = find_recurrence(t, ctx);
  if (recurrence.found) {
    it.is_recurring = true;
    it.frequency = recurrence.frequency;
    it.is_debt = false;
  }
  // Comes after recurrence, so a command that says both leaves a debt. It must come before the
  // dates, which need is_debt to tell a due date from a plain one.
  if (says(t, lex, "debt")) {
    auto debt = find_debt(t, ctx);
    it.is_debt = true;
    it.is_recurring = false;
    if (!debt.person.empty()) it.merchant = debt.person;
    if (debt.direction() != "unspecified") it.direction = debt.direction();
  }
  for (const auto& d : find_dates(t, it.is_debt, lex, ctx.today)) {
    if (d.due)
      it.due_date = format_day(d.day);
    else
      it.date = format_day(d.day);
  }
  std::string wallet = pick_wallet(t, ctx);
  // Only when the command speaks of a wallet is one word of its name enough; if several wallets
  // match, the last one holds.
  if (wallet.empty() && says(t, lex, "wallet")) {
    std::set<std::string> said;
    for (const auto& tok : t)
      if (!tok.used) said.insert(tok.key);
    for (const auto& w : request.wallets)
      for (const auto& x : words_of(w.name))
        if (said.count(x)) wallet = w.name;
  }
  if (!wallet.empty()) it.wallet = wallet;

  // Runs after the dates, whose numbers are already taken, and stops at the first number that can
  // be a price.
  for (auto& tok : t)
    if (tok.number && !tok.used && !tok.weak_number && !tok.not_price && *tok.number > 0) {
      it.amount = *tok.number;
      tok.used = true;
      break;
    }

  std::vector<Token> rest;
  for (const auto& tok : t)
    if (!tok.used) rest.push_back(tok);
  std::string category = pick_category(rest, ctx);
  // pick_category answers even when nothing matches, through its fallback. The category therefore
  // changes only if the command speaks of categories or a word of the chosen one's name was said.
  bool named_outright = false;
  for (const auto& c : request.categories)
    if (c.id == category)
      for (const auto& name : c.names)
        for (const auto& w : words_of(name))
          for (const auto& tok : rest)
            if (w.size() > 2 && singular(tok.key) == singular(w)) named_outright = true;
  if (says(t, lex, "category") || named_outright) it.category = category;

  if (says(t, lex, "merchant")) {
    if (auto m = find_merchant(t, ctx); !m.empty()) it.merchant = m;
  }
  // Comes last, so it overrides a recurrence found above in the same words.
  if (says(t, lex, "not") && says(t, lex, "recurring")) it.is_recurring = false;
  return items;
}

}  // namespace quibra::ai
