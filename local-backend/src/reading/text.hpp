#pragma once
// Text as extraction and the recogniser compare it: folded words, numbers kept whole.
#include <optional>
#include <string>
#include <vector>

namespace quibra::ai {

// Lower case without accents, Arabic letter variants and vowel marks merged, Arabic-Indic
// digits as ASCII: "Café" and "cafe", "أربعة" and "اربعه", "٣٥" and "35" compare equal.
std::string fold(const std::string& text);

// Lower case, Arabic-Indic digits and Arabic punctuation as ASCII; accents kept.
std::string normalize(const std::string& text);

struct Token {
  std::string text;  // as said (normalized, accents kept)
  std::string key;   // folded
  bool punct = false;
  // Filled while reading:
  std::optional<double> number;
  bool weak_number = false;  // "a", "one", "un": an article as often as a number
  bool digits = false;       // written in digits
  bool not_price = false;    // a time, a phone number, a numbered thing: never an amount
  bool used = false;         // taken by an amount, currency, date, wallet, ...
};

// Numbers keep their separators ("12.50", "12,50", "1,000"); currency signs stand alone.
std::vector<Token> tokenize(const std::string& text);

// The folded words of a text, punctuation and signs aside.
std::vector<std::string> words_of(const std::string& text);

bool is_word_byte(unsigned char c);

// The first letter in upper case (Latin letters only; other scripts have no case).
std::string capitalize(std::string s);

std::string join_words(const std::vector<std::string>& words, const std::string& separator = " ");

// "shoes" -> "shoe": enough to match a plural to its singular in the languages read here.
std::string singular(const std::string& word);

}  // namespace quibra::ai
