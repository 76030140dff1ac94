/*
 * Turns query parameters and the Prefer header into the plain Query and Prefer models, working on
 * text alone. parse_query walks the parameters and hands each value to the parser for its key; a
 * key it does not know is read as a column filter. Comma lists are cut by split_list, and the
 * names in them then pass parse_name, so quoting works alike in select, order, columns and
 * on_conflict. The first piece that fails ends the parse with a 400 PGRST100 error. Names are
 * checked here for form alone, and filter values stay text.
 */
#include "rest/query.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace quibra::rest {
namespace {

std::string trim(std::string_view s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

std::string lower(std::string_view s) {
  std::string out(s);
  // The unsigned char matters: std::tolower is undefined for negative values, which a signed char
  // holds for bytes above 127.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Keeps empty pieces: "a..b" gives "a", "" and "b", and an empty input gives one empty string.
// parse_order relies on this, so that "name." has one empty modifier and is refused.
std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    auto pos = s.find(sep, start);
    out.emplace_back(
        s.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
    if (pos == std::string_view::npos) return out;
    start = pos + 1;
  }
}

// Splits on commas that are not inside double quotes.
std::vector<std::string> split_list(std::string_view s) {
  // The quotes stay in the pieces, for parse_name or parse_filter to take off. An empty input
  // gives one empty piece, and after an unclosed quote the rest of the text is a single piece.
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  for (char c : s) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  out.push_back(cur);
  return out;
}

// A column name: plain word characters, or anything but quotes inside double quotes.
// Whether the column exists is decided later against the schema.
std::optional<std::string> parse_name(std::string_view token) {
  std::string t = trim(token);
  // The size test keeps a lone quote character from counting as both the opening and the closing
  // one; it falls through to the character check, which refuses it.
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') {
    std::string inner = t.substr(1, t.size() - 2);
    if (inner.empty() || inner.find('"') != std::string::npos) return std::nullopt;
    return inner;
  }
  if (t.empty()) return std::nullopt;
  for (unsigned char c : t)
    if (!std::isalnum(c) && c != '_') return std::nullopt;
  return t;
}

// from_chars skips no blanks and takes no plus sign, and the test on p refuses trailing text. So
// "10" passes, while "", "10x", "-1" and a number too large for long long give nullopt.
std::optional<long long> parse_count(std::string_view s) {
  long long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < 0) return std::nullopt;
  return v;
}

// An empty text is an error too, because its one empty piece is not a name. `what` serves the
// message alone.
Result<std::vector<std::string>, ApiError> parse_names(std::string_view text, const char* what) {
  std::vector<std::string> out;
  for (const auto& token : split_list(text)) {
    auto name = parse_name(token);
    if (!name)
      return fail(parse_error(std::string("failed to parse ") + what + " parameter (" +
                              std::string(text) + ")"));
    out.push_back(*name);
  }
  return out;
}

// std::less<> lets parse_filter look up a string_view without building a string. The match is
// exact, so "EQ" is unknown.
const std::map<std::string, Op, std::less<>> kOps = {
    {"eq", Op::eq},   {"neq", Op::neq},   {"gt", Op::gt},       {"gte", Op::gte}, {"lt", Op::lt},
    {"lte", Op::lte}, {"like", Op::like}, {"ilike", Op::ilike}, {"is", Op::is},   {"in", Op::in},
};

}  // namespace

ApiError parse_error(std::string message, std::optional<std::string> details) {
  return ApiError{400, "PGRST100", std::move(message), std::move(details), std::nullopt};
}

Result<std::vector<std::string>, ApiError> parse_select(std::string_view text) {
  std::string t = trim(text);
  // An empty list stands for every column, so a missing select and "*" mean the same to the SQL
  // builder.
  if (t.empty() || t == "*") return std::vector<std::string>{};
  // "*" beside names keeps its place, so that the names are still checked against the table.
  std::vector<std::string> out;
  for (const auto& token : split_list(t)) {
    if (trim(token) == "*") {
      out.push_back("*");
      continue;
    }
    auto name = parse_name(token);
    if (!name)
      return fail(parse_error("failed to parse select parameter (" + std::string(text) + ")",
                              "only column names and * are understood here"));
    out.push_back(*name);
  }
  return out;
}

Result<std::vector<OrderTerm>, ApiError> parse_order(std::string_view text) {
  std::vector<OrderTerm> out;
  for (const auto& token : split_list(text)) {
    auto bad = [&] {
      return fail(parse_error(
          "failed to parse order (" + std::string(text) + ")",
          "unexpected \"" + token + "\" expecting column.asc|desc[.nullsfirst|nullslast]"));
    };
    // A quoted column may itself contain dots, so the modifiers are what follows it.
    std::string t = trim(token);
    // npos means that no modifiers follow; substr(0, npos) below then takes the whole term as the
    // column.
    std::size_t column_end = t.find('.');
    if (!t.empty() && t.front() == '"') {
      auto close = t.find('"', 1);
      if (close == std::string::npos) return bad();
      // For "a.b".desc, quotes included, the closing quote is at 4, so column_end is 5 and the
      // modifier is "desc". Other text right after the closing quote is refused.
      column_end = close + 1 < t.size() ? close + 1 : std::string::npos;
      if (column_end != std::string::npos && t[column_end] != '.') return bad();
    }
    std::string column_part = t.substr(0, column_end);
    std::vector<std::string> mods;
    if (column_end != std::string::npos) mods = split(t.substr(column_end + 1), '.');
    auto name = parse_name(column_part);
    if (!name || mods.size() > 2) return bad();
    OrderTerm term{*name, false, std::nullopt};
    bool have_dir = false, have_nulls = false;
    for (const auto& m : mods) {
      // The direction may come once and only before the nulls modifier: "desc.nullslast" passes,
      // while "nullslast.desc" and "asc.desc" are refused. Without a direction the term stays
      // ascending.
      if (!have_dir && !have_nulls && (m == "asc" || m == "desc")) {
        term.descending = m == "desc";
        have_dir = true;
      } else if (!have_nulls && (m == "nullsfirst" || m == "nullslast")) {
        term.nulls_last = m == "nullslast";
        have_nulls = true;
      } else {
        return bad();
      }
    }
    out.push_back(std::move(term));
  }
  return out;
}

// Reads [not.]operator.value. "not.eq.5" gives negated, Op::eq and "5". The value starts after the
// operator's dot and may hold more dots, so "eq.1.5" has the value "1.5".
Result<Filter, ApiError> parse_filter(std::string column, std::string_view text) {
  auto bad = [&](const std::string& why) {
    return fail(parse_error("failed to parse filter (" + std::string(text) + ")", why));
  };
  Filter f;
  auto name = parse_name(column);
  if (!name) return bad("the column name is not understood");
  f.column = *name;
  std::string_view rest = text;
  if (rest.substr(0, 4) == "not.") {
    f.negated = true;
    rest.remove_prefix(4);
  }
  auto dot = rest.find('.');
  if (dot == std::string_view::npos) return bad("expecting operator.value");
  auto it = kOps.find(rest.substr(0, dot));
  if (it == kOps.end()) return bad("unknown operator \"" + std::string(rest.substr(0, dot)) + "\"");
  f.op = it->second;
  std::string_view value = rest.substr(dot + 1);
  // The word is stored in lower case, because the SQL builder compares it with lower-case words to
  // pick a keyword. A new word here needs a branch there as well, or it would come out as UNKNOWN.
  if (f.op == Op::is) {
    std::string v = lower(value);
    if (v != "null" && v != "true" && v != "false" && v != "unknown")
      return bad("is takes null, true, false or unknown");
    f.value = v;
  } else if (f.op == Op::in) {
    if (value.size() < 2 || value.front() != '(' || value.back() != ')')
      return bad("in takes a parenthesised list");
    // split_list leaves commas inside quotes alone, so ("a,b",c) gives the items a,b and c. One
    // outer pair of quotes is dropped; blanks around an item are kept as part of it.
    for (auto item : split_list(value.substr(1, value.size() - 2))) {
      if (item.size() >= 2 && item.front() == '"' && item.back() == '"')
        item = item.substr(1, item.size() - 2);
      f.list.push_back(item);
    }
  } else {
    f.value = std::string(value);
  }
  return f;
}

// Repeated keys behave in two ways: filters add up, so two bounds on one column both apply, while
// for select, order, limit and the other named parameters the last value replaces the earlier
// ones.
Result<Query, ApiError> parse_query(const std::multimap<std::string, std::string>& params) {
  Query q;
  for (const auto& [key, value] : params) {
    if (key == "select") {
      auto s = TRY(parse_select(value));
      q.select = std::move(s);
    } else if (key == "order") {
      auto o = TRY(parse_order(value));
      q.order = std::move(o);
    } else if (key == "on_conflict") {
      auto n = TRY(parse_names(value, "on_conflict"));
      q.on_conflict = std::move(n);
    } else if (key == "columns") {
      auto n = TRY(parse_names(value, "columns"));
      q.columns = std::move(n);
    } else if (key == "limit" || key == "offset") {
      auto n = parse_count(value);
      if (!n) return fail(parse_error("failed to parse " + key + " (" + value + ")"));
      (key == "limit" ? q.limit : q.offset) = *n;
    } else {
      // A mistyped parameter name lands here as well: "limits=5" fails because "5" has no
      // operator, whereas a well-formed filter on an unknown column passes and is refused when the
      // SQL is built.
      auto f = TRY(parse_filter(key, value));
      q.filters.push_back(std::move(f));
    }
  }
  return q;
}

// Preferences that match none of these words are skipped without an error, and of two of the same
// kind the later one counts. With no match the defaults hold: a minimal answer and no conflict
// handling.
Prefer parse_prefer(std::string_view header) {
  Prefer p;
  for (auto part : split_list(header)) {
    std::string t = trim(part);
    if (t == "return=representation")
      p.ret = Prefer::Return::representation;
    else if (t == "return=minimal")
      p.ret = Prefer::Return::minimal;
    else if (t == "return=headers-only")
      p.ret = Prefer::Return::headers_only;
    else if (t == "resolution=merge-duplicates")
      p.resolution = Prefer::Resolution::merge_duplicates;
    else if (t == "resolution=ignore-duplicates")
      p.resolution = Prefer::Resolution::ignore_duplicates;
  }
  return p;
}

}  // namespace quibra::rest
