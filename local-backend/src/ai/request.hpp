#pragma once
// The form a voice recording arrives in, read and checked before any audio work.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace quibra::ai {

// A form part; the content is a view into the request's body, which outlives the request.
struct Part {
  std::string_view content;
  std::string filename;
  std::string content_type;
};

struct Category {
  std::string id;
  std::vector<std::string> names;  // every localised name, in the order sent
  std::string description;
};

struct Wallet {
  std::string name;
  std::string description;
};

struct Currency {
  std::string code;
  std::string symbol;
  std::string display_name;
  std::vector<std::string> spoken_forms;
};

// One item as the client shows it and as the answer carries it.
struct Item {
  double amount = 0;
  std::string currency;
  std::string item;
  std::string category;  // a category id
  std::string wallet;    // a wallet name (the client maps names to ids)
  std::string merchant;
  std::string note;
  std::string date;  // YYYY-MM-DD
  bool is_recurring = false;
  std::string frequency;  // empty unless recurring
  bool is_debt = false;
  std::string due_date;  // empty when none
  // A debt's way: "owed_by_me", "owed_to_me", or "unspecified" when the sentence does not say.
  std::string direction = "unspecified";
};

struct Replacement {
  std::string from;
  std::string to;
};

struct Request {
  Part audio;
  std::string provider;
  std::vector<Wallet> wallets;
  std::vector<Category> categories;
  std::vector<Currency> currencies;
  // What a price said without a currency is in: the user's own main currency, read from their
  // settings, never the order of `currencies`.
  std::string main_currency = "USD";
  std::vector<std::string> dictionary_hints;
  std::vector<Replacement> corrections;
  std::string language;  // empty when the client leaves it to us
  // The app's language as the categories' `names` reveal it ("en" when they name no other).
  std::string ui_locale = "en";
  bool is_correction = false;
  std::string original_transcript;
  std::vector<Item> current_items;
};

// Audio formats we decode, by the part's media type without parameters.
bool is_supported_audio_type(const std::string& content_type);

// Why a request is refused: a stable code the client can show in its own words, and a text.
struct Refusal {
  std::string code;
  std::string message;
};

// Reads the ten parts; the refusal is what the caller is told.
Result<Request, Refusal> parse_request(const std::multimap<std::string, Part>& parts);

nlohmann::json to_json(const Item& item);

}  // namespace quibra::ai
