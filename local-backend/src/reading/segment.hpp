#pragma once
// The steps that read one item out of one piece of a sentence. Each step takes the words it
// recognises (Token::used) so that the next ones and the description see only the rest.
#include <string>
#include <utility>
#include <vector>

#include "ai/request.hpp"
#include "reading/dates.hpp"
#include "reading/lexicon.hpp"
#include "reading/text.hpp"

namespace quibra::ai {

struct Segment {
  std::vector<Token> tokens;
  bool corrects_previous = false;  // follows "no wait", "non pardon", "لا"
  bool has_amount() const;
};

// What every step reads against: the request, the language's words and today.
struct Context {
  const Request& request;
  const Lexicon& lexicon;
  Day today;
  // Currency phrases (the user's spoken forms, codes, names and signs, then every
  // language's forms), longest first.
  std::vector<std::pair<std::vector<std::string>, std::string>> currencies;

  Context(const Request& request, const Lexicon& lexicon, Day today);
  // How many tokens a currency said at i takes; 0 for none.
  std::size_t currency_at(const std::vector<Token>& tokens, std::size_t i,
                          std::string* code = nullptr) const;
  std::string default_currency() const;
  std::string category_name(const std::string& id) const;
};

// The words of a text as the steps read them: joined letters split off, numbers and cents
// joined.
std::vector<Token> read_tokens(const std::string& text, const Context& ctx);

struct Currencies {
  std::string first;  // the code of the first one said
  std::vector<std::size_t> at;
};
Currencies find_currencies(std::vector<Token>& tokens, const Context& ctx);

struct Debt {
  bool found = false;
  std::string person;
  std::string kind;  // "owe", "lent", "borrowed", "owed_to_me", "debt"
  // "owed_by_me", "owed_to_me", or "unspecified" when the words do not say ("debt", "loan").
  std::string direction() const;
};
Debt find_debt(std::vector<Token>& tokens, const Context& ctx);

struct Recurrence {
  bool found = false;
  std::string frequency;
};
Recurrence find_recurrence(std::vector<Token>& tokens, const Context& ctx);

// The index of the amount: a number beside a currency beats any other; an article ("one",
// "un") counts only beside a currency. tokens.size() when none was said.
std::size_t find_amount(const std::vector<Token>& tokens, const Currencies& currencies,
                        const Context& ctx);

std::string pick_wallet(std::vector<Token>& tokens, const Context& ctx);
std::string find_merchant(std::vector<Token>& tokens, const Context& ctx);
// The words left once amounts, dates and the rest are taken: the first run that says something.
std::string description(const std::vector<Token>& tokens, const Context& ctx);

struct ReadItem : Item {
  bool said_currency = false;
  bool said_date = false;
  bool said_amount = false;
  bool said_item = false;  // a description of its own, not one made up
};
// One item from one piece, or none when no amount was said (a correction may lack one).
std::optional<ReadItem> read_segment(std::vector<Token> tokens, const Context& ctx,
                                     bool amount_required = true);

}  // namespace quibra::ai
