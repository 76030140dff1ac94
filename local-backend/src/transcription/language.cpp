#include "transcription/language.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

namespace quibra::transcription {

std::string language_code(const std::string& text) {
  std::string t;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '-' || c == '_') break;  // a region or script after the language
    if (!std::isspace(c)) t += static_cast<char>(std::tolower(c));
  }
  if (t.empty() || t == "auto") return "";
  // Whisper answers English names, Scribe three-letter codes; both are few enough to list for
  // the languages people here speak, and any other two-letter code passes as it is.
  static const std::pair<const char*, const char*> kNames[] = {
      {"english", "en"}, {"eng", "en"},     {"french", "fr"},    {"fra", "fr"},
      {"fre", "fr"},     {"spanish", "es"}, {"castilian", "es"}, {"spa", "es"},
      {"arabic", "ar"},  {"ara", "ar"},     {"german", "de"},    {"deu", "de"},
      {"ger", "de"},     {"italian", "it"}, {"ita", "it"},       {"portuguese", "pt"},
      {"por", "pt"},     {"dutch", "nl"},   {"nld", "nl"},       {"dut", "nl"}};
  for (auto [name, code] : kNames)
    if (t == name) return code;
  if (t.size() == 2 && std::all_of(t.begin(), t.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
    return t;
  return "";
}

}  // namespace quibra::transcription
