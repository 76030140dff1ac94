/*
 * Turns one request into the text of a JSGF grammar and the set of words that text may use.
 * Currency forms are sorted out first, then the fixed words of amounts and dates, and last the
 * loose words a description may hold, minus the fixed ones. That order matters, because the loose
 * set is filtered against what the earlier steps collected. Words taken from the request pass
 * through the known callback, so a name that cannot be pronounced drops out. The rules are printed
 * at the end from these sets, small ones first and the public rule last.
 */
#include "ai/grammar.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "ai/speech_words.hpp"
#include "reading/text.hpp"

namespace quibra::ai {

namespace {

// Words people put around an amount that the lists above do not hold.
const std::vector<std::string> kCommonWords = {
    "a",      "an",        "the",    "at",      "to",       "for",     "from",   "my",
    "with",   "and",       "on",     "in",      "of",       "our",     "some",   "i",
    "me",     "paid",      "spent",  "bought",  "owe",      "owes",    "lent",   "borrowed",
    "due",    "recurring", "bill",   "bills",   "ticket",   "visit",   "new",    "car",
    "card",   "cash",      "wallet", "friends", "fee",      "fees",    "shop",   "store",
    "family", "kids",      "trip",   "repair",  "delivery", "order",   "cafe",   "juice",
    "water",  "gas",       "oil",    "meat",    "fish",     "chicken", "school", "course",
    "class",  "tip",       "wifi",   "mobile",  "recharge", "credit",  "top",    "up"};

// Expects folded text: a capital or an accented byte fails. Digits and apostrophes may appear
// inside a word but not make one up, so "o'clock" passes and "24" does not.
bool is_jsgf_word(const std::string& w) {
  if (w.empty()) return false;
  bool letter = false;
  for (unsigned char c : w) {
    if (c >= 'a' && c <= 'z')
      letter = true;
    else if (c != '\'' && !(c >= '0' && c <= '9'))
      return false;
  }
  return letter;
}

std::string alternatives(const std::set<std::string>& phrases) {
  return join(phrases, " | ");
}

}  // namespace

Grammar build_grammar(const Request& request,
                      const std::function<bool(const std::string&)>& known) {
  Grammar out;
  // A phrase is usable only when every word of it can be pronounced.
  auto usable = [&](const std::vector<std::string>& words) {
    // A text that leaves no words would otherwise pass the loop untested and put an empty
    // alternative in a rule.
    if (words.empty()) return false;
    for (const auto& w : words)
      if (!is_jsgf_word(w) || !known(w)) return false;
    return true;
  };
  auto note = [&](const std::vector<std::string>& words) {
    for (const auto& w : words) out.words.insert(w);
  };

  // Counted amounts take the plural ("forty dirhams"), only "one" the singular: the
  // distinction is what keeps the number's last syllable from being heard as a currency.
  std::set<std::string> many, single;
  for (const auto& c : request.currencies) {
    // All forms of one currency are gathered before any is sorted, since telling singular from
    // plural means looking up one form beside another. The set also merges a display name that
    // repeats a spoken form.
    std::set<std::string> forms;
    for (const auto& f : c.spoken_forms) forms.insert(join(words_of(f)));
    if (!c.display_name.empty()) {
      forms.insert(join(words_of(c.display_name)));
      forms.insert(join(words_of(c.display_name)) + "s");
    }
    for (const auto& f : forms) {
      auto words = words_of(f);
      // A code ("usd", "mad") is read out letter by letter or as another word; no one says it.
      if (!usable(words) || f == fold(c.code)) continue;
      // With "dirham" and "dirhams" both in the set, "dirham" finds itself plus "s" and goes to
      // single, while "dirhams" finds no longer form and goes to many. A form with no such partner
      // also counts as plural.
      note(words);
      (forms.count(f + "s") ? single : many).insert(f);
      out.currency_words.insert(words.begin(), words.end());
    }
  }
  // The money rule needs at least one plural, so a request that yields none gets these three
  // currencies. The currency word set is replaced rather than added to.
  if (many.empty()) {
    for (const char* f : {"dollars", "euros", "dirhams"}) many.insert(f);
    for (const char* f : {"dollar", "euro", "dirham"}) single.insert(f);
    note({"dollars", "euros", "dirhams", "dollar", "euro", "dirham"});
    out.currency_words = {"dollars", "euros", "dirhams", "dollar", "euro", "dirham"};
  }

  std::set<std::string> structural = {"every",     "each",    "last",      "this",    "today",
                                      "yesterday", "morning", "afternoon", "evening", "night",
                                      "day",       "week",    "month",     "quarter", "year",
                                      "daily",     "weekly",  "monthly",   "yearly"};
  structural.insert(amount_words().begin(), amount_words().end());
  // "and" sits inside numbers but also links two purchases, so it must stay free to enter the
  // loose words.
  structural.erase("and");
  for (const auto& d : weekday_words()) structural.insert(d);
  note(std::vector<std::string>(structural.begin(), structural.end()));
  // The currency phrases join only after the note above: their words are already recorded one by
  // one, and a phrase of two words must not land in the word set as one entry.
  for (const auto& f : many) structural.insert(f);
  for (const auto& f : single) structural.insert(f);

  // Everything else a description, a place, a person or a wallet may be said with, one word
  // at a time so that any order of them is heard.
  std::set<std::string> loose;
  // Splits a name into single words and keeps those with no fixed role. A description holding
  // "today" adds nothing for it, because the date rule already hears that word.
  auto offer = [&](const std::string& text) {
    for (const auto& w : words_of(text))
      if (usable({w}) && !structural.count(w)) loose.insert(w);
  };
  for (const auto* list : {&spoken_things(), &spoken_people(), &spoken_places(), &kCommonWords})
    for (const auto& w : *list) offer(w);
  for (const auto& c : request.categories) {
    for (const auto& n : c.names) offer(n);
    offer(c.description);
  }
  for (const auto& w : request.wallets) {
    offer(w.name);
    offer(w.description);
  }
  for (const auto& h : request.dictionary_hints) offer(h);
  note(std::vector<std::string>(loose.begin(), loose.end()));

  // The number rules nest: "two hundred and forty dirhams" is a digit, the hundred word, an
  // optional "and", a tens word, then a plural currency. Only a digit may stand before the hundred
  // word, and the thousand word takes up to 999 on either side.
  std::ostringstream g;
  g << "#JSGF V1.0;\ngrammar expense;\n"
    << "<digit> = " << join(digit_words(), " | ") << ";\n"
    << "<teen> = " << join(teen_words(), " | ") << ";\n"
    << "<tens> = " << join(tens_words(), " | ") << ";\n"
    << "<below100> = <digit> | <teen> | <tens> [<digit>];\n"
    << "<below1000> = <below100> | <digit> " << hundred_word() << " [[and] <below100>];\n"
    << "<number> = <below1000> [" << thousand_word() << " [[and] <below1000>]] [point <digit>+];\n"
    << "<many> = " << alternatives(many) << ";\n";
  if (!single.empty())
    g << "<single> = " << alternatives(single) << ";\n"
      << "<money> = <number> <many> | one <single>;\n";
  else
    g << "<money> = <number> <many>;\n";
  g << "<weekday> = " << alternatives({weekday_words().begin(), weekday_words().end()}) << ";\n"
    << "<unit> = day | week | month | quarter | year;\n"
    << "<when> = today | yesterday | this (morning | afternoon | evening | week | month) | "
       "last (night | week | month | <weekday>) | <weekday> | (every | each) <unit> | daily | "
       "weekly | monthly | yearly;\n"
    << "<word> = " << alternatives(loose) << ";\n"
    << "<free> = <word> | <when>;\n"
    << "public <said> = <free>* <money> (<free>+ <money>)* <free>*;\n";
  out.jsgf = g.str();
  return out;
}

}  // namespace quibra::ai
