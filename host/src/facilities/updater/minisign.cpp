/*
 * Reads Minisign public keys and signatures and checks data against them with libsodium. Parsing
 * splits the text into lines, decodes the base64 and cuts the fixed-size result into its parts.
 * verify and verify_file differ in how they get at the data, but both end in verify_with_digest,
 * which checks the key id, the signature and then the trusted comment. trusted_field only reads
 * text and proves nothing, so its result deserves reliance only after a verification has
 * succeeded.
 */
#include "facilities/updater/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace quibra::host::updater::minisign {

namespace {

constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// The lines are views into text, which must outlive them. Trailing blank lines are dropped so that
// a final newline does not change the count the parsers test; blank lines in between stay.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

Result<std::vector<std::uint8_t>> base64_bytes(std::string_view text) {
  if (sodium_init() < 0) return fail("the crypto library could not start");
  // Three bytes for every four characters, plus three to cover the division's rounding: 56
  // characters get room for 45 bytes and decode to 42.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Because end is passed, libsodium stops at a foreign character without failing; the comparison
  // with the text's end is what rejects trailing junk.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return fail("not valid base64");
  out.resize(length);
  return out;
}

// sodium_init may be called repeatedly and gives 1 when it has already run, so only a negative
// result is a failure.
bool sodium_ready() {
  return sodium_init() >= 0;
}

// signed_bytes is whatever the signature was made over: the data itself, or its digest when the
// signature is prehashed.
Status verify_with_digest(const PublicKey& key, const Signature& signature,
                          std::span<const std::uint8_t> signed_bytes) {
  if (!sodium_ready()) return fail("the crypto library could not start");
  // The id merely tells keys apart and gives a clearer message; the proof is in the two checks
  // below.
  if (signature.key_id != key.key_id)
    return fail("the signature was made with another key than the configured one");
  if (crypto_sign_verify_detached(signature.signature.data(), signed_bytes.data(),
                                  signed_bytes.size(), key.key.data()) != 0)
    return fail("the signature does not match the package");
  // The global signature covers the 64 signature bytes followed by the trusted comment, which ties
  // the comment to this very signature.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                  key.key.data()) != 0)
    return fail("the signature's trusted comment does not match its global signature");
  return ok();
}

}  // namespace

// In "timestamp:17 file:app.tar" the name "file" gives "app.tar". A value ends at the first space
// or tab.
std::optional<std::string> trusted_field(std::string_view comment, std::string_view name) {
  std::optional<std::string> found;
  std::size_t at = 0;
  while (at < comment.size()) {
    const std::size_t end = std::min(comment.find_first_of(" \t", at), comment.size());
    const std::string_view field = comment.substr(at, end - at);
    // The colon must follow the name directly, so "filename:x" does not answer to "file"; "file:"
    // gives an empty string, not nothing.
    if (field.size() > name.size() && field.starts_with(name) && field[name.size()] == ':') {
      if (found) return std::nullopt;
      found = std::string(field.substr(name.size() + 1));
    }
    at = end + 1;
  }
  return found;
}

Result<std::string> decode_base64(std::string_view text) {
  auto bytes = base64_bytes(text);
  if (!bytes) return bytes.error();
  return std::string(bytes->begin(), bytes->end());
}

Result<PublicKey> parse_public_key(std::string_view text) {
  auto lines = lines_of(text);
  if (lines.empty() || lines.size() > 2) return fail("the public key is not a Minisign public key");
  if (lines.size() == 2 && !lines[0].starts_with("untrusted comment:"))
    return fail("the public key's first line is not an untrusted comment");
  // The key is the last line whether or not a comment precedes it. Its 42 bytes are 2 for the
  // algorithm, 8 for the key id and 32 for the key.
  auto bytes = base64_bytes(lines.back());
  if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd')
    return fail("the public key is not a Minisign Ed25519 key");
  PublicKey key;
  std::copy_n(bytes->begin() + 2, 8, key.key_id.begin());
  std::copy_n(bytes->begin() + 10, 32, key.key.begin());
  return key;
}

Result<Signature> parse_signature(std::string_view text) {
  auto lines = lines_of(text);
  if (lines.size() != 4 || !lines[0].starts_with("untrusted comment:") ||
      !lines[2].starts_with(kTrustedPrefix))
    return fail("the signature is not a Minisign signature");
  auto bytes = base64_bytes(lines[1]);
  // 2 bytes of algorithm, 8 of key id and 64 of signature make 74; the size has to be settled
  // before the copies below.
  if (!bytes || bytes->size() != 74) return fail("the signature line is not a Minisign signature");
  Signature signature;
  const std::string_view algorithm(reinterpret_cast<const char*>(bytes->data()), 2);
  if (algorithm == "ED")
    signature.prehashed = true;
  else if (algorithm != "Ed")
    return fail("the signature uses an unknown algorithm");
  std::copy_n(bytes->begin() + 2, 8, signature.key_id.begin());
  std::copy_n(bytes->begin() + 10, 64, signature.signature.begin());
  // Stored without its prefix, since the global signature is made over the comment's text alone.
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  auto global = base64_bytes(lines[3]);
  if (!global || global->size() != 64) return fail("the signature's global signature is not valid");
  std::copy_n(global->begin(), 64, signature.global_signature.begin());
  return signature;
}

Status verify(const PublicKey& key, const Signature& signature,
              std::span<const std::uint8_t> data) {
  if (!sodium_ready()) return fail("the crypto library could not start");
  if (!signature.prehashed) return verify_with_digest(key, signature, data);
  // The digest has to be the full 64 bytes: BLAKE2b mixes the output length into the hash, so a
  // shorter one would not be a mere prefix.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
  return verify_with_digest(key, signature, digest);
}

Status verify_file(const PublicKey& key, const Signature& signature,
                   const std::filesystem::path& file) {
  if (!sodium_ready()) return fail("the crypto library could not start");
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("the downloaded package could not be read");
  std::vector<std::uint8_t> piece(1 << 16);
  // An Ed25519 check without prehashing needs the whole message at once, so the file is gathered
  // in memory.
  if (!signature.prehashed) {
    std::vector<std::uint8_t> all;
    while (in.read(reinterpret_cast<char*>(piece.data()), piece.size()) || in.gcount() > 0)
      all.insert(all.end(), piece.begin(), piece.begin() + in.gcount());
    return verify(key, signature, all);
  }
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  // The last read usually comes up short and fails, and gcount keeps its bytes: 100000 bytes
  // arrive as 65536 and 34464, then a read of 0 ends the loop.
  while (in.read(reinterpret_cast<char*>(piece.data()), piece.size()) || in.gcount() > 0)
    crypto_generichash_update(&state, piece.data(), static_cast<std::size_t>(in.gcount()));
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  crypto_generichash_final(&state, digest.data(), digest.size());
  // The digest equals the one verify computes over the same bytes, so it goes straight to the
  // shared checks; passing it to verify would hash it a second time.
  return verify_with_digest(key, signature, digest);
}

}  // namespace quibra::host::updater::minisign
