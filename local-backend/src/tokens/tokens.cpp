/*
 * Makes and checks HS256 tokens and supplies the hashing, encoding, random and comparison helpers
 * they rest on. sign_jwt encodes header and claims as base64url, joins them with a dot and appends
 * an HMAC of that text; verify_jwt takes the same steps backwards and compares signatures before
 * it reads the claims. The functions keep no changing state, and the caller passes in the secret
 * and, for checking, the time.
 */
#include "tokens/tokens.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cctype>
#include <chrono>
#include <stdexcept>

namespace quibra::tokens {
namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Returns -1 for anything outside the URL alphabet, including "=", "+" and "/", so padded or
// standard base64 does not decode.
int decode_char(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

std::string to_hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}
}  // namespace

// Bits collect in acc and leave six at a time, without "=" at the end. The byte 0x66 gives 25
// ("Z") and leaves the bits 10, which are padded to 100000 = 32 ("g"), so the result is "Zg". Old
// high bits in acc do no harm, since the mask keeps six.
std::string base64url_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::uint32_t acc = 0;
  int bits = 0;
  for (unsigned char b : bytes) {
    acc = (acc << 8) | b;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kAlphabet[(acc >> bits) & 63]);
    }
  }
  if (bits > 0) out.push_back(kAlphabet[(acc << (6 - bits)) & 63]);
  return out;
}

// Reverses base64url_encode and accepts just one spelling per value: "Zg" gives 0x66, while "Zh"
// leaves the bits 0001 and is refused. A lone last character carries only six bits, too few for a
// byte, and is refused too. Empty text decodes to an empty string.
std::optional<std::string> base64url_decode(std::string_view text) {
  std::string out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v = decode_char(c);
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xff));
    }
  }
  // Leftover bits must be zero padding, else the text was not canonical.
  if (bits >= 6 || (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

// Returns the 32 raw bytes, not text; sha256_hex is the printable form.
std::string sha256_bytes(std::string_view data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  return std::string(reinterpret_cast<char*>(digest), sizeof digest);
}

std::string sha256_hex(std::string_view data) {
  return to_hex(sha256_bytes(data));
}

std::string hmac_sha256(std::string_view key, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &len);
  return std::string(reinterpret_cast<char*>(out), len);
}

// The argument counts random bytes, not characters: the default 32 gives 43 characters.
std::string random_token(std::size_t bytes) {
  std::string buf(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(buf.data()), static_cast<int>(bytes)) != 1)
    throw std::runtime_error("no randomness available");  // nothing sound can follow
  return base64url_encode(buf);
}

// Different lengths return at once; only the contents are compared in constant time.
bool equal_constant_time(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The method name is matched without regard to case, and an unknown one never matches. For s256
// the challenge must be unpadded base64url, the form base64url_encode produces.
bool pkce_matches(std::string_view verifier, std::string_view challenge, std::string_view method) {
  std::string m;
  for (char c : method) m.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (m == "s256") return equal_constant_time(base64url_encode(sha256_bytes(verifier)), challenge);
  if (m == "plain") return equal_constant_time(verifier, challenge);
  return false;
}

// The signature covers the encoded text, dot included, not the JSON. Nothing is added to the
// claims, so the caller must supply a numeric "exp" or verify_jwt will refuse the token.
std::string sign_jwt(const nlohmann::json& claims, std::string_view secret) {
  static const std::string header = base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
  std::string input = header + "." + base64url_encode(claims.dump());
  return input + "." + base64url_encode(hmac_sha256(secret, input));
}

const char* describe(JwtError e) {
  switch (e) {
    case JwtError::malformed:
      return "invalid JWT: unable to parse or verify signature";
    case JwtError::bad_signature:
      return "invalid JWT: signature is invalid";
    case JwtError::expired:
      return "JWT expired";
  }
  // Reached only by a value outside the enum.
  return "invalid JWT";
}

Result<nlohmann::json, JwtError> verify_jwt(std::string_view token, std::string_view secret,
                                            std::int64_t now) {
  // Exactly two dots are required; a missing or a third one makes the token malformed.
  auto first = token.find('.');
  auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
    return fail(JwtError::malformed);
  auto header = base64url_decode(token.substr(0, first));
  auto payload = base64url_decode(token.substr(first + 1, second - first - 1));
  auto signature = base64url_decode(token.substr(second + 1));
  if (!header || !payload || !signature) return fail(JwtError::malformed);
  auto h = nlohmann::json::parse(*header, nullptr, false);
  // Only HS256 is ever issued here; accepting another alg would let a caller pick "none".
  if (!h.is_object() || h.value("alg", "") != "HS256") return fail(JwtError::malformed);
  // Computed over the text as received, since encoding parsed JSON again could give other bytes.
  // The claims are parsed only after this passes.
  if (!equal_constant_time(*signature, hmac_sha256(secret, token.substr(0, second))))
    return fail(JwtError::bad_signature);
  auto claims = nlohmann::json::parse(*payload, nullptr, false);
  if (!claims.is_object()) return fail(JwtError::malformed);
  if (!claims.contains("exp") || !claims["exp"].is_number()) return fail(JwtError::malformed);
  // A token is already expired in the second "exp" names: with exp 100 it passes at 99 and fails
  // at 100. Reading a double also admits fractional times.
  if (claims["exp"].get<double>() <= static_cast<double>(now)) return fail(JwtError::expired);
  return claims;
}

// Uses the wall clock, since "exp" counts seconds from the epoch and a steady clock has no fixed
// start.
std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace quibra::tokens
