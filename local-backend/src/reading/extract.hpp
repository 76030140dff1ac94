#pragma once
// Reading expenses, debts and recurring payments out of a transcript by rules, in every
// language with a lexicon (en, fr, es, ar). Pure: the day to resolve dates against is given.
//
// The sound rule: an item carries an amount that was said, or there is no item.
#include <stdexcept>
#include <string>
#include <vector>

#include "ai/request.hpp"
#include "reading/text.hpp"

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

// The user's own mappings, whole words and case-insensitively.
std::string apply_replacements(const std::string& transcript,
                               const std::vector<Replacement>& replacements);

// language: a code as for language_of; empty reads request.language, else detects.
// Throws LanguageNotRead as language_of does.
std::vector<Item> extract_items(const std::string& transcript, const Request& request,
                                const std::string& today, const std::string& language = "");

// A spoken correction applied to request.current_items; answers the whole corrected list.
std::vector<Item> apply_correction(const std::string& correction, const Request& request,
                                   const std::string& today, const std::string& language = "");

}  // namespace quibra::ai
