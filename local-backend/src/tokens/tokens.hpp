#pragma once
// Signed access tokens (HS256) and the small crypto helpers auth needs.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace quibra::tokens {

std::string base64url_encode(std::string_view bytes);
std::optional<std::string> base64url_decode(std::string_view text);
std::string sha256_bytes(std::string_view data);
std::string sha256_hex(std::string_view data);
std::string hmac_sha256(std::string_view key, std::string_view data);
// Unpredictable text for refresh tokens, codes and one-time links.
std::string random_token(std::size_t bytes = 32);
bool equal_constant_time(std::string_view a, std::string_view b);

// PKCE (RFC 7636): does the verifier hash to the stored challenge?
bool pkce_matches(std::string_view verifier, std::string_view challenge, std::string_view method);

std::string sign_jwt(const nlohmann::json& claims, std::string_view secret);

enum class JwtError { malformed, bad_signature, expired };
const char* describe(JwtError e);

// Checks the signature and `exp` against `now` (seconds since the epoch).
Result<nlohmann::json, JwtError> verify_jwt(std::string_view token, std::string_view secret,
                                            std::int64_t now);

std::int64_t now_seconds();

}  // namespace quibra::tokens
