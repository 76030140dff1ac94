/*
 * Turns entries of the English lexicon into the word lists and spoken amounts that speech
 * recognition works with, next to fixed lists of things, people and places. Single words are
 * looked up by kind and argument, gathered into ordered lists, and combined into whole amounts by
 * number_words. Each list is built on first use, kept in a function-local static and handed out by
 * reference, so callers share one copy.
 */
#include "ai/speech_words.hpp"

#include <algorithm>
#include <map>

#include "reading/lexicon.hpp"

namespace quibra::ai {
namespace {

// The first phrase the English lexicon gives a kind and argument ("number 40": "forty").
std::string english(const std::string& kind, const std::string& argument) {
  // Phrases of several words are passed over, because the lists need one word per value. Without a
  // match the result is an empty string.
  for (const auto& e : lexicon_for("en").entries(kind))
    if (e.argument == argument && e.words.size() == 1) return e.words.front();
  return {};
}

// A number the lexicon has no word for leaves an empty string in its place, so index i still
// stands for from + i * step, which number_words relies on.
std::vector<std::string> english_numbers(int from, int to, int step) {
  std::vector<std::string> out;
  for (int n = from; n <= to; n += step) out.push_back(english("number", std::to_string(n)));
  return out;
}

// "zero" to "nineteen", by value.
const std::vector<std::string>& ones() {
  static const std::vector<std::string> k = english_numbers(0, 19, 1);
  return k;
}

}  // namespace

const std::string& hundred_word() {
  static const std::string k = english("scale", "100");
  return k;
}

const std::string& thousand_word() {
  static const std::string k = english("scale", "1000");
  return k;
}

const std::vector<std::string>& digit_words() {
  static const std::vector<std::string> k = english_numbers(1, 9, 1);
  return k;
}

const std::vector<std::string>& teen_words() {
  static const std::vector<std::string> k = english_numbers(10, 19, 1);
  return k;
}

const std::vector<std::string>& tens_words() {
  static const std::vector<std::string> k = english_numbers(20, 90, 10);
  return k;
}

const std::vector<std::string>& weekday_words() {
  static const std::vector<std::string> k = [] {
    std::vector<std::string> out;
    // The word for argument 0 comes last, so a position in this list is not the weekday's
    // argument.
    for (int d : {1, 2, 3, 4, 5, 6, 0}) out.push_back(english("weekday", std::to_string(d)));
    return out;
  }();
  return k;
}

const std::set<std::string>& amount_words() {
  static const std::set<std::string> words = [] {
    std::set<std::string> out = {hundred_word(), thousand_word(), english("point", ""),
                                 english("and", "")};
    for (const auto& w : ones()) out.insert(w);
    for (const auto& w : tens_words()) out.insert(w);
    // "zero" came in with ones(), which holds it so that a digit can index that list directly.
    out.erase(ones()[0]);
    return out;
  }();
  return words;
}

// Needs n of 0 or more. Takes off the largest unit and calls itself for the remainder: 1234
// becomes "one thousand" plus number_words(234). A remainder of zero is dropped, so 2000 is just
// "two thousand".
std::string number_words(int n) {
  const auto& tens = tens_words();
  if (n < 20) return ones()[static_cast<std::size_t>(n)];
  // The tens list starts at 20, hence the minus 2: 47 reads tens[2] and ones()[7], "forty seven".
  if (n < 100)
    return tens[static_cast<std::size_t>(n / 10 - 2)] +
           (n % 10 ? " " + ones()[static_cast<std::size_t>(n % 10)] : "");
  if (n < 1000) {
    std::string rest = n % 100 ? number_words(n % 100) : "";
    // Divisibility by 7 decides whether "and" is said, so both forms occur and a given number
    // reads the same each time: 105 gives "one hundred and five", 106 "one hundred six".
    return ones()[static_cast<std::size_t>(n / 100)] + " " + hundred_word() +
           (rest.empty() ? "" : (n % 7 == 0 ? " and " : " ") + rest);
  }
  std::string rest = n % 1000 ? number_words(n % 1000) : "";
  return number_words(n / 1000) + " " + thousand_word() + (rest.empty() ? "" : " " + rest);
}

std::vector<std::string> confusable_amount_words(const std::string& word) {
  const auto& tens = tens_words();
  const std::string& two = ones()[2];
  const std::string& ten = ones()[10];
  if (word == two) return {ten};
  if (word == ten) return {two, tens[0], tens[1]};
  if (std::find(tens.begin(), tens.end(), word) == tens.end()) return {};
  std::vector<std::string> out;
  // Mirrors the case above: "ten" lists "twenty" and "thirty", so those two list "ten" as well.
  if (word == tens[0] || word == tens[1]) out.push_back(ten);
  for (const auto& t : tens)
    if (t != word) out.push_back(t);
  return out;
}

const std::vector<std::string>& spoken_things() {
  static const std::vector<std::string> k = {
      "groceries",   "coffee",      "lunch",     "dinner",  "breakfast",    "taxi",
      "bus",         "train",       "fuel",      "gas",     "parking",      "rent",
      "electricity", "water",       "internet",  "phone",   "subscription", "pharmacy",
      "medicine",    "doctor",      "cinema",    "movie",   "tickets",      "clothes",
      "shoes",       "books",       "gift",      "pizza",   "sandwich",     "snacks",
      "restaurant",  "supermarket", "market",    "bread",   "milk",         "fruit",
      "vegetables",  "gym",         "insurance", "netflix", "spotify",      "uber",
      "flight",      "hotel",       "haircut",   "laundry", "drinks",       "tea",
      "burger"};
  return k;
}

const std::vector<std::string>& spoken_people() {
  static const std::vector<std::string> k = {"sam",  "karim", "ali",  "john",    "sarah", "mohamed",
                                             "anna", "david", "omar", "yasmine", "paul",  "maria"};
  return k;
}

const std::vector<std::string>& spoken_places() {
  static const std::vector<std::string> k = {
      "work",        "home",        "the office", "the restaurant", "the supermarket",
      "the airport", "the station", "the market"};
  return k;
}

}  // namespace quibra::ai
