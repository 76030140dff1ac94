#pragma once
// Byte-level BPE as the Whisper checkpoints define it: vocab.json, merges.txt and the added
// (special) tokens. Decoding needs only the vocabulary; encoding a prompt needs the merges.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/result.hpp"

namespace quibra::hearing {

class Tokenizer {
 public:
  static Result<Tokenizer, std::string> load(const std::filesystem::path& folder);

  // Text of ordinary tokens; special tokens (ids past the byte vocabulary) are left out.
  std::string decode(const std::vector<std::int64_t>& ids) const;
  std::vector<std::int64_t> encode(const std::string& text) const;
  // The id of a special token such as "<|fr|>", or -1.
  std::int64_t special(const std::string& name) const;
  std::int64_t size() const { return static_cast<std::int64_t>(pieces_.size()); }

 private:
  std::vector<std::string> pieces_;  // id → bytes ("" for specials)
  std::vector<bool> is_special_;
  std::unordered_map<std::string, std::int64_t> ids_;  // bytes of an ordinary token → id
  std::unordered_map<std::string, int> ranks_;         // "left\x01right" in bytes → merge rank
  std::map<std::string, std::int64_t> specials_;
};

}  // namespace quibra::hearing
