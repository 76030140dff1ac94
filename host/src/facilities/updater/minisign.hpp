#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace quibra::host::updater::minisign {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;  // "ED": signed over the BLAKE2b-512 of the data
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// A public-key file's text (comment line and key line), or the key line alone.
Result<PublicKey> parse_public_key(std::string_view text);
// A signature file's text: comment, signature, trusted comment, global signature.
Result<Signature> parse_signature(std::string_view text);

// The value of a "name:value" field of a trusted comment (fields apart by tabs or spaces);
// nothing when the field is missing or given twice.
std::optional<std::string> trusted_field(std::string_view comment, std::string_view name);

// The build setting and the feed's signature are base64 of those texts.
Result<std::string> decode_base64(std::string_view text);

// Checks the key id, the signature over the data (or its digest) and the global signature
// over the signature and the trusted comment.
Status verify(const PublicKey& key, const Signature& signature, std::span<const std::uint8_t> data);
// The same over a file's bytes, read in pieces when the signature is prehashed.
Status verify_file(const PublicKey& key, const Signature& signature,
                   const std::filesystem::path& file);

}  // namespace quibra::host::updater::minisign
