#pragma once
// The recogniser's narrow search for a first statement.
#include <functional>
#include <set>
#include <string>

#include "ai/request.hpp"

namespace quibra::ai {

// A JSGF grammar for a first statement: any run of the words a description, place, person,
// wallet or date is said with, around at least one amount in words followed by one of the
// request's currencies. Much narrower than the language model, so the numbers and currency
// words come out right; a recording it cannot match falls back to the language model. Two
// amounts always have a word between them: nobody says "thirty dollars four hundred
// dirhams", and the grammar heard just that in "fuel for the car, four hundred dirhams".
struct Grammar {
  std::string jsgf;
  std::set<std::string> words;
  std::set<std::string> currency_words;  // the words its currencies are said with
};
Grammar build_grammar(const Request& request, const std::function<bool(const std::string&)>& known);

}  // namespace quibra::ai
