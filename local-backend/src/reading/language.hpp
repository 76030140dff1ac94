#pragma once
// Which language a transcript is read in: the one asked for, or the one its words reveal,
// among the languages that have a lexicon.
#include <stdexcept>
#include <string>

namespace quibra::ai {

// A language named that has no lexicon: read by another language's rules, its numbers and
// words would come out wrong, so it is not read at all.
struct LanguageNotRead : std::runtime_error {
  explicit LanguageNotRead(const std::string& code)
      : std::runtime_error("no lexicon reads " + code), code(code) {}
  std::string code;
};

// The language a transcript is in, from its words, among the languages read ("en" when
// nothing tells).
std::string detect_language(const std::string& transcript);

// The language to read in: the given code's ("fr-FR" -> "fr"); detected from the transcript
// when the code is empty or "auto". Throws LanguageNotRead for a language without a lexicon.
std::string language_of(const std::string& code, const std::string& transcript);

}  // namespace quibra::ai
