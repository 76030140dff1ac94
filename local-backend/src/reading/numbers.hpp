#pragma once
// Amounts said in words or digits, in the language of a lexicon.
#include <optional>
#include <string>
#include <vector>

#include "reading/lexicon.hpp"
#include "reading/text.hpp"

namespace quibra::ai {

// "1,000" and "1.000" group thousands; "12,50" and "12.5" are decimals.
std::optional<double> digits_value(const std::string& digits);

// Where a language writes its numbers as one word ("trentacinque", "zweiundzwanzig",
// "dreieinhalb"), splits them into the words they are made of; other words stay whole.
std::vector<Token> split_joined_numbers(std::vector<Token> tokens, const Lexicon& lexicon);

// Joins number words ("deux cent quarante", "two hundred and forty", "quatre-vingt-dix",
// "doscientos veinte", "مئتان وعشرون", "twelve point five") into one token holding the value.
std::vector<Token> join_numbers(std::vector<Token> tokens, const Lexicon& lexicon);

}  // namespace quibra::ai
