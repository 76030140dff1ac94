/*
 * Parses three JSON arrays out of raw string literals and hands each one out by const reference
 * through its own inline function. Each array sits in a function-local static, so it is parsed on
 * the first call and later callers share the same read-only object. A slip in a literal therefore
 * shows up as a parse exception when the function is first called, not when the code is built.
 */
#pragma once
// What the voice panel sends for a new user: the default wallets and categories and the
// currencies EUR, MAD and USD, as the form's JSON parts.
#include <nlohmann/json.hpp>

namespace ai_fixture {

inline const nlohmann::json& wallets() {
  static const auto v = nlohmann::json::parse(R"([
    {"name":"Personal","description":"Everyday personal spending"},
    {"name":"Business","description":"Work and business expenses"}])");
  return v;
}

inline const nlohmann::json& categories() {
  // The ids and descriptions equal those in user_request() of the transcripts, but here each
  // category has an English name only.
  static const auto v = nlohmann::json::parse(R"([
    {"id":"food","names":{"en":"Food & Dining"},"description":"Restaurants, cafes, takeaway and snacks"},
    {"id":"groceries","names":{"en":"Groceries"},"description":"Supermarket and market shopping"},
    {"id":"transport","names":{"en":"Transport"},"description":"Taxi, fuel, public transport, parking"},
    {"id":"housing","names":{"en":"Housing & Bills"},"description":"Rent, electricity, water, internet, phone"},
    {"id":"shopping","names":{"en":"Shopping"},"description":"Clothes, electronics and other purchases"},
    {"id":"health","names":{"en":"Health"},"description":"Pharmacy, doctor, insurance"},
    {"id":"entertainment","names":{"en":"Entertainment"},"description":"Cinema, streaming, games, outings"},
    {"id":"other","names":{"en":"Other"},"description":"Anything that fits no other category"}])");
  return v;
}

inline const nlohmann::json& currencies() {
  static const auto v = nlohmann::json::parse(R"([
    {"code":"EUR","symbol":"€","display_name":"Euro","spoken_forms":["euro","euros","eur"],"is_popular":true},
    {"code":"MAD","symbol":"DH","display_name":"Moroccan Dirham","spoken_forms":["dirham","dirhams","dh","mad"],"is_popular":true},
    {"code":"USD","symbol":"$","display_name":"US Dollar","spoken_forms":["dollar","dollars","usd","bucks"],"is_popular":true}])");
  return v;
}

}  // namespace ai_fixture
