/*
 * Reads semantic versions, orders them and writes them out again. parse_version cuts the text from
 * the back, first build metadata, then pre-release, then the three numbers, and answers nothing as
 * soon as a part breaks the rules. compare goes the other way, from the numbers to the build.
 * Identifiers stay strings, so leading zeros in build metadata survive into Version::text.
 */
#include "facilities/updater/version.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace quibra::host::updater {

namespace {

bool is_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Refuses "", "01" and what does not fit 64 bits: 18446744073709551615 passes, one more does not.
// A single "0" is allowed.
std::optional<unsigned long long> number(std::string_view text) {
  if (!is_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  unsigned long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::vector<std::string>> identifiers(std::string_view text, bool numbers_strict) {
  std::vector<std::string> out;
  for (;;) {
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    // An empty part covers empty text, "a..b" and a trailing dot: after "a." the loop comes round
    // once more with nothing left.
    if (part.empty() || !std::all_of(part.begin(), part.end(), is_identifier_char))
      return std::nullopt;
    // Pre-release numbers may not have leading zeros; build metadata may.
    if (numbers_strict && is_digits(part) && !number(part)) return std::nullopt;
    out.emplace_back(part);
    if (dot == std::string_view::npos) return out;
    text.remove_prefix(dot + 1);
  }
}

// Turns "007" into "7" and "000" into "0". Needs at least one digit, which is_digits has made sure
// of.
std::string_view without_leading_zeros(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? digits.substr(digits.size() - 1) : digits.substr(first);
}

// Numeric identifiers compare as numbers and sort before alphanumeric ones, which compare
// as text; a shorter list that is a prefix of a longer one sorts first.
std::strong_ordering compare_identifiers(const std::vector<std::string>& a,
                                         const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const bool a_number = is_digits(a[i]), b_number = is_digits(b[i]);
    if (a_number && b_number) {
      // Without leading zeros the longer number is the larger, and at equal length text order is
      // number order: 9 < 10 by length, 12 < 15 by text. Build numbers may be too long to convert.
      const std::string_view x = without_leading_zeros(a[i]), y = without_leading_zeros(b[i]);
      if (auto order = x.size() <=> y.size(); order != 0) return order;
      if (auto order = x.compare(y) <=> 0; order != 0) return order;
    } else if (a_number != b_number) {
      return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto order = a[i].compare(b[i]) <=> 0; order != 0) {
      return order;
    }
  }
  return a.size() <=> b.size();
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  // identifiers lets no empty part through, so `out` is empty only before the first one.
  for (const auto& part : parts) out += (out.empty() ? "" : ".") + part;
  return out;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  Version version;
  // The build is cut off first because it may contain a dash: 1.2.3+a-b has no pre-release.
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    auto build = identifiers(text.substr(plus + 1), false);
    if (!build) return std::nullopt;
    version.build = std::move(*build);
    text = text.substr(0, plus);
  }
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    auto pre = identifiers(text.substr(dash + 1), true);
    if (!pre) return std::nullopt;
    version.pre = std::move(*pre);
    text = text.substr(0, dash);
  }
  unsigned long long* fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    auto value = number(text.substr(0, dot));
    if (!value) return std::nullopt;
    *fields[i] = *value;
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  }
  return version;
}

std::strong_ordering compare(const Version& a, const Version& b) {
  if (auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
      order != 0)
    return order;
  // With equal numbers a release outranks its pre-releases: 1.0.0 comes after 1.0.0-rc.1.
  if (a.pre.empty() != b.pre.empty())
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (auto order = compare_identifiers(a.pre, b.pre); order != 0) return order;
  // The build decides last: 1.0.0+2 sorts after 1.0.0+1, and plain 1.0.0 before both.
  return compare_identifiers(a.build, b.build);
}

std::string Version::text() const {
  std::string out =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  // Appended piece by piece: a literal + a temporary string trips GCC 12's -Wrestrict.
  if (!pre.empty()) out.append("-").append(joined(pre));
  if (!build.empty()) out.append("+").append(joined(build));
  return out;
}

}  // namespace quibra::host::updater
