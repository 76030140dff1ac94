#pragma once
// Reading expenses, debts and recurring payments out of a transcript by rules, in every
// language with a lexicon (en, fr, es, ar). Pure: the day to resolve dates against is given.
//
// The sound rule: an item carries an amount that was said, or there is no item.
#include <string>
#include <vector>

#include "ai/request.hpp"
#include "reading/language.hpp"
#include "reading/text.hpp"

namespace quibra::ai {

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
