/*
 * Turns date phrases in a token list into calendar days, counted from a given today. find_dates
 * walks the tokens and asks Reader, at each free position, for a phrase starting there; Reader
 * only reads, and find_dates marks the tokens of each hit as used so that later readers do not
 * take its numbers for prices. The phrases come from the lexicon, while the helpers at the top do
 * the calendar arithmetic. parse_day and format_day convert to and from YYYY-MM-DD text.
 */
#include "reading/dates.hpp"

#include <cmath>
#include <cstdio>

namespace quibra::ai {
namespace {

using namespace std::chrono;

day last_day_of_month(year y, month m) {
  return year_month_day_last{y, month_day_last{m}}.day();
}

// Goes through a day count, so months and years roll over: 1 March 2024 less one day is 29
// February.
Day add_days(Day d, int n) {
  return Day{sys_days{d} + days{n}};
}

// A day named without its year: the latest one not after today, or for a due date the next one.
Day day_in_year(Day today, unsigned m, unsigned d, bool future) {
  Day c{today.year(), month{m}, day{d}};
  // A day the month lacks becomes its last one, so 31 April is read as 30 April.
  if (!c.ok()) c = Day{today.year(), month{m}, last_day_of_month(today.year(), month{m})};
  if (!future && sys_days{c} > sys_days{today}) c = Day{c.year() - years{1}, c.month(), c.day()};
  if (future && sys_days{c} < sys_days{today}) c = Day{c.year() + years{1}, c.month(), c.day()};
  // Changing the year can lose 29 February: said on 10 February 2024 of the past, it moves to 2023
  // and becomes the 28th.
  if (!c.ok()) c = Day{c.year(), c.month(), last_day_of_month(c.year(), c.month())};
  return c;
}

// Weekdays count from Sunday as 0, and the lexicon's arguments must do the same. On a Wednesday
// (3), Friday (5) lies (3 + 7 - 5) % 7 = 5 days back or (5 + 7 - 3) % 7 = 2 days ahead. Adding 7
// first keeps the unsigned difference from wrapping. Today's own weekday means a full week away,
// not today.
Day weekday_day(Day today, unsigned wd, int direction) {
  unsigned now = weekday{sys_days{today}}.c_encoding();
  if (direction < 0) {
    int back = static_cast<int>((now + 7 - wd) % 7);
    return add_days(today, -(back == 0 ? 7 : back));
  }
  int ahead = static_cast<int>((wd + 7 - now) % 7);
  return add_days(today, ahead == 0 ? 7 : ahead);
}

int argument_of(const Lexicon::Match& m) {
  return std::stoi(m.entry->argument);
}

// Keeps references, so it sees the used marks find_dates sets between calls, and must not outlive
// the tokens or the lexicon.
struct Reader {
  const std::vector<Token>& t;
  const Lexicon& lex;
  Day today;

  // Also answers false past the end, so callers may ask about the token after a phrase without
  // checking.
  bool free(std::size_t k) const { return k < t.size() && !t[k].used && !t[k].punct; }

  std::optional<unsigned> day_number(std::size_t k) const {
    if (!free(k)) return std::nullopt;
    if (t[k].number && *t[k].number >= 1 && *t[k].number <= 31 &&
        std::floor(*t[k].number) == *t[k].number)
      return static_cast<unsigned>(*t[k].number);
    const std::string& key = t[k].key;
    std::size_t n = 0;
    while (n < key.size() && std::isdigit(static_cast<unsigned char>(key[n]))) ++n;
    // One or two digits with something after them, as in "3rd", which gives 3. Longer runs of
    // digits are no day.
    if (n > 0 && n <= 2 && n < key.size()) {
      unsigned v = static_cast<unsigned>(std::stoi(key.substr(0, n)));
      if (v >= 1 && v <= 31) return v;
    }
    // Of the ordinal words only the first counts as a day here.
    if (auto o = lex.match("ordinal", t, k); o && argument_of(*o) == 1) return 1u;
    return std::nullopt;
  }

  // A year said after the day replaces the one worked out from today. If that year lacks the day,
  // the number is left untaken and the day stands.
  std::pair<std::size_t, Day> with_year(std::size_t k, Day d) const {
    if (free(k) && t[k].number && *t[k].number >= 1990 && *t[k].number <= 2100) {
      Day y{year{static_cast<int>(*t[k].number)}, d.month(), d.day()};
      if (y.ok()) return {k + 1, y};
    }
    return {k, d};
  }

  // One date phrase starting at i: where it ends and its day. future decides which way a
  // bare weekday goes.
  std::optional<std::pair<std::size_t, Day>> at(std::size_t i, bool future) const {
    // The forms are tried in a fixed order and the first that fits wins. Relative days and
    // weekdays come before calendar dates.
    if (!free(i)) return std::nullopt;
    if (auto m = lex.match("day", t, i))
      return std::pair{i + m->length, add_days(today, argument_of(*m))};
    // "3 days ago", "il y a 3 jours", "hace 3 días", "قبل 3 أيام"
    if (t[i].number && std::floor(*t[i].number) == *t[i].number && *t[i].number < 10000) {
      if (auto d = lex.match("days", t, i + 1))
        if (auto a = lex.match("ago-after", t, i + 1 + d->length))
          return std::pair{i + 1 + d->length + a->length,
                           add_days(today, -static_cast<int>(*t[i].number))};
    }
    if (auto a = lex.match("ago-before", t, i)) {
      std::size_t k = i + a->length;
      if (free(k) && t[k].number && std::floor(*t[k].number) == *t[k].number &&
          *t[k].number < 10000)
        if (auto d = lex.match("days", t, k + 1))
          return std::pair{k + 1 + d->length, add_days(today, -static_cast<int>(*t[k].number))};
    }
    // weekdays: "last monday", "lundi dernier", "el próximo viernes", "on friday"
    int direction = 0;
    // k moves past a leading "last" or "next" only for the weekday test; if no weekday follows,
    // the forms below start again from i.
    std::size_t k = i;
    if (auto p = lex.match("past-before", t, k))
      direction = -1, k += p->length;
    else if (auto n = lex.match("next-before", t, k))
      direction = 1, k += n->length;
    if (auto wd = lex.match("weekday", t, k)) {
      std::size_t end = k + wd->length;
      // A word after the weekday is consulted only when none stood before it.
      if (direction == 0) {
        if (auto p = lex.match("past-after", t, end))
          direction = -1, end += p->length;
        else if (auto n = lex.match("next-after", t, end))
          direction = 1, end += n->length;
      }
      if (direction == 0) direction = future ? 1 : -1;
      return std::pair{end, weekday_day(today, static_cast<unsigned>(argument_of(*wd)), direction)};
    }
    if (auto iso = parse_day(t[i].key); iso && !t[i].number) return std::pair{i + 1, *iso};
    // "march 3", "march 3rd", "3 march", "3rd of march", "le 3 mars", "el 3 de marzo"
    if (auto m = lex.match("month", t, i))
      if (auto d = day_number(i + m->length))
        return with_year(i + m->length + 1,
                         day_in_year(today, static_cast<unsigned>(argument_of(*m)), *d, future));
    // The day comes first here, with an optional "of" before the month.
    if (auto d = day_number(i)) {
      std::size_t k2 = i + 1;
      if (auto of = lex.match("of", t, k2)) k2 += of->length;
      if (auto m = lex.match("month", t, k2))
        return with_year(k2 + m->length,
                         day_in_year(today, static_cast<unsigned>(argument_of(*m)), *d, future));
      // True for "15th" and for a number said as a word, but not for bare digits: "the 15" is not
      // read as a date.
      bool ordinal = !t[i].number || t[i].key.find_first_not_of("0123456789") != std::string::npos;
      // "the nine euros" is an amount: its currency, already taken, follows it.
      bool priced = i + 1 < t.size() && t[i + 1].used;
      if (ordinal && !priced && i > 0 && lex.has("the-day", t[i - 1].key)) {
        // "the 15th" of this month, or of the month around it
        Day d0{today.year(), today.month(), day{*d}};
        if (!d0.ok()) return std::nullopt;
        if (!future && sys_days{d0} > sys_days{today})
          d0 = Day{sys_days{Day{d0.year(), d0.month() - months{1}, d0.day()}}};
        if (future && sys_days{d0} < sys_days{today})
          d0 = Day{sys_days{Day{d0.year(), d0.month() + months{1}, d0.day()}}};
        return std::pair{i + 1, d0};
      }
    }
    return std::nullopt;
  }
};

}  // namespace

// The length must be ten and exactly three fields must be read. The extra %c catches leftovers:
// "2024-1-123" has ten characters but fills a fourth field, so it is refused. Days that do not
// exist, such as 30 February, are refused too.
std::optional<Day> parse_day(const std::string& s) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if (s.size() != 10 || std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3)
    return std::nullopt;
  Day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
  if (!ymd.ok()) return std::nullopt;
  return ymd;
}

std::string format_day(Day d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return buf;
}

Day today_of(const std::string& today) {
  if (auto d = parse_day(today)) return *d;
  // The system clock counts in UTC, so this is the UTC day and may differ from the local one
  // around midnight.
  return Day{floor<days>(system_clock::now())};
}

std::vector<DateHit> find_dates(std::vector<Token>& toks, bool debt, const Lexicon& lex,
                                Day today) {
  Reader r{toks, lex, today};
  std::vector<DateHit> out;
  // Marks the whole phrase, lead words included, and returns its end. Callers subtract one because
  // the loop adds it back: a phrase over tokens 2 to 4 ends at 5, so i becomes 4 and then 5.
  auto take = [&](std::size_t from, std::size_t to, Day day, bool due) {
    for (std::size_t x = from; x < to; ++x) toks[x].used = true;
    out.push_back(DateHit{from, to, day, due});
    return to;
  };
  for (std::size_t i = 0; i < toks.size(); ++i) {
    if (toks[i].used || toks[i].punct) continue;
    if (auto plain = r.at(i, false)) {
      i = take(i, plain->first, plain->second, false) - 1;
      continue;
    }
    // "due on friday", "by friday", "avant vendredi", "antes del lunes", "قبل يوم الجمعة"
    if (auto due = lex.match("due", toks, i)) {
      std::size_t k = i + due->length;
      while (auto lead = lex.match("due-lead", toks, k)) k += lead->length;
      // A deadline looks ahead, so a bare weekday is the coming one. That holds for a payment too,
      // though the hit is marked due only for a debt.
      if (auto hit = r.at(k, true)) {
        i = take(i, hit->first, hit->second, debt) - 1;
        continue;
      }
    }
    // Taking the lead word along with its date keeps it from being left among the item's own
    // words.
    if (auto lead = lex.match("date-lead", toks, i)) {
      if (auto hit = r.at(i + lead->length, false)) {
        i = take(i, hit->first, hit->second, false) - 1;
        continue;
      }
    }
  }
  return out;
}

}  // namespace quibra::ai
