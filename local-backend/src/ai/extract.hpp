#pragma once
// Reading expenses, debts and recurring payments out of a transcript, in English
// and French, by rules. Pure: the day to resolve dates against is given.
#include <string>
#include <vector>

#include "ai/request.hpp"

namespace quibra::ai {

enum class Language { english, french };

// From the request's language code, else from the words themselves.
Language language_of(const std::string& code, const std::string& transcript);

// The user's own mappings, whole words and case-insensitively.
std::string apply_replacements(const std::string& transcript,
                               const std::vector<Replacement>& replacements);

std::vector<Item> extract_items(const std::string& transcript, const Request& request,
                                const std::string& today);

// A spoken correction applied to request.current_items; answers the whole corrected list.
std::vector<Item> apply_correction(const std::string& correction, const Request& request,
                                   const std::string& today);

// Lower case without accents, so "Café" and "cafe" compare equal.
std::string fold(const std::string& text);

// The folded words of a text, punctuation and signs aside.
std::vector<std::string> words_of(const std::string& text);

}  // namespace quibra::ai
