#pragma once
// Days said in words ("yesterday", "lundi dernier", "hace 3 días", "الجمعة الماضي", "le 3
// mars"), resolved against a given today.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "reading/lexicon.hpp"
#include "reading/text.hpp"

namespace quibra::ai {

using Day = std::chrono::year_month_day;

std::optional<Day> parse_day(const std::string& iso);
std::string format_day(Day day);
// The given YYYY-MM-DD, else the system's today.
Day today_of(const std::string& iso);

struct DateHit {
  std::size_t begin, end;  // token range, taken
  Day day;
  bool due = false;  // "by Friday": when a debt is to be paid back
};

// Every date said in the tokens, each marked as used. A debt's "by"/"avant"/"antes del"
// date is its due date; said of a payment it still dates it.
std::vector<DateHit> find_dates(std::vector<Token>& tokens, bool debt, const Lexicon& lexicon,
                                Day today);

}  // namespace quibra::ai
