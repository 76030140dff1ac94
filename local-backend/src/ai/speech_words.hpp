#pragma once
// The words the English recogniser's grammar and language model are built from: amounts and
// weekdays from the English lexicon, and the phrases people dictate around them.
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quibra::ai {

// Every word an amount is said with.
const std::set<std::string>& amount_words();
// An amount as said: 1 to 19, the tens, and "hundred"/"thousand" from the English lexicon.
std::string number_words(int n);
// Amount words the model takes for one another: a tens word for another ("ninety" heard as
// "twenty"), "ten" for "two", "twenty" or "thirty". Teens are left out: aligned alone,
// "fifteen" fits a "fifty" better than "fifty" does.
std::vector<std::string> confusable_amount_words(const std::string& word);
// The English lexicon's words for 1-9, 10-19 and the tens 20-90, in order.
const std::vector<std::string>& digit_words();
const std::vector<std::string>& teen_words();
const std::vector<std::string>& tens_words();
const std::vector<std::string>& weekday_words();
const std::string& hundred_word();
const std::string& thousand_word();

// Things paid for, people and places, offered by both the grammar and the language model.
const std::vector<std::string>& spoken_things();
const std::vector<std::string>& spoken_people();
const std::vector<std::string>& spoken_places();

template <typename Words>
std::string join(const Words& words, std::string_view separator = " ") {
  std::string s;
  for (const auto& w : words) {
    if (!s.empty()) s += separator;
    s += w;
  }
  return s;
}

}  // namespace quibra::ai
