/*
 * Converts text to token ids and back with byte-level pair merging. Tokenizer::load reads the
 * vocabulary, the special tokens and the merge list from a folder, undoing the printable spelling
 * of bytes so that the tables hold raw bytes. encode splits text into words, merges the bytes of
 * each by rank and looks up the ids of what remains; decode joins the stored pieces. Special
 * tokens are kept apart: decode leaves them out, and their ids are found by name through special.
 */
#include "hearing/tokenizer.hpp"

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

namespace quibra::hearing {

namespace {

// GPT-2 spells every byte as a printable code point: printable Latin-1 bytes stand for
// themselves, the rest are shifted to 256 and up in byte order.
std::vector<char32_t> byte_letters() {
  std::vector<char32_t> letters(256);
  int shifted = 0;
  for (int b = 0; b < 256; ++b) {
    const bool printable =
        (b >= '!' && b <= '~') || (b >= 0xA1 && b <= 0xAC) || (b >= 0xAE && b <= 0xFF);
    // Byte 0 becomes 256 and the space, the 33rd byte without a printable form, becomes 256 + 32 =
    // 288. No two bytes share a letter, which lets load invert the table.
    letters[b] = printable ? static_cast<char32_t>(b) : static_cast<char32_t>(256 + shifted++);
  }
  return letters;
}

// Expects valid UTF-8. The lead byte tells how many continuation bytes follow, and each adds six
// bits: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
std::vector<char32_t> code_points(const std::string& utf8) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0   ? lead
                  : extra == 1 ? lead & 0x1F
                  : extra == 2 ? lead & 0x0F
                               : lead & 0x07;
    ++i;
    for (; extra > 0 && i < utf8.size(); --extra, ++i)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
    out.push_back(cp);
  }
  return out;
}

// Vocabulary entries are spelled in byte letters; this turns one back into its bytes.
bool letters_to_bytes(const std::string& spelled,
                      const std::unordered_map<char32_t, unsigned char>& bytes_of,
                      std::string& out) {
  out.clear();
  for (char32_t cp : code_points(spelled)) {
    auto found = bytes_of.find(cp);
    if (found == bytes_of.end()) return false;
    out.push_back(static_cast<char>(found->second));
  }
  return true;
}

enum class Kind { space, letter, number, other };

// Close enough to the Unicode classes GPT-2's splitting uses for the scripts the app reads.
Kind kind_of(char32_t cp) {
  if (cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == 0xA0) return Kind::space;
  if ((cp >= '0' && cp <= '9') || (cp >= 0x660 && cp <= 0x669) || (cp >= 0x6F0 && cp <= 0x6F9))
    return Kind::number;
  if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z')) return Kind::letter;
  if (cp < 0xC0 && cp != 0xAA && cp != 0xB5 && cp != 0xBA) return Kind::other;
  if (cp == 0xD7 || cp == 0xF7 || (cp >= 0x2000 && cp <= 0x206F) || cp == 0x60C || cp == 0x61B ||
      cp == 0x61F)
    return Kind::other;
  // Anything not listed above counts as a letter, so accented and non-Latin words stay in one run.
  return Kind::letter;
}

// Inverse of code_points for the half-open range from begin to end: 0x120 needs two bytes, C4 and
// A0.
std::string utf8_of(const std::vector<char32_t>& cps, std::size_t begin, std::size_t end) {
  std::string out;
  for (std::size_t i = begin; i < end; ++i) {
    char32_t cp = cps[i];
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// Words with their leading space, runs of digits, runs of other marks, spaces: GPT-2's split.
std::vector<std::string> split_words(const std::string& text) {
  auto cps = code_points(text);
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < cps.size()) {
    std::size_t start = i;
    // A contraction ending is cut off whatever follows it, so "'tis" becomes "'t" and "is".
    if (cps[i] == '\'' && i + 1 < cps.size()) {
      static const char* endings[] = {"ll", "re", "ve", "s", "t", "m", "d"};
      bool matched = false;
      for (const char* ending : endings) {
        std::size_t n = std::char_traits<char>::length(ending), j = 0;
        while (j < n && i + 1 + j < cps.size() &&
               cps[i + 1 + j] == static_cast<char32_t>(ending[j]))
          ++j;
        if (j == n) {
          words.push_back(utf8_of(cps, i, i + 1 + n));
          i += 1 + n;
          matched = true;
          break;
        }
      }
      if (matched) continue;
    }
    std::size_t body = i;
    if (cps[i] == ' ' && i + 1 < cps.size() && kind_of(cps[i + 1]) != Kind::space) body = i + 1;
    Kind kind = kind_of(cps[body]);
    std::size_t end = body;
    if (kind == Kind::space) {
      while (end < cps.size() && kind_of(cps[end]) == Kind::space) ++end;
      // The last space before a word goes with that word.
      if (end < cps.size() && end - start > 1) --end;
    } else {
      while (end < cps.size() && kind_of(cps[end]) == kind) ++end;
    }
    words.push_back(utf8_of(cps, start, end));
    i = end;
  }
  return words;
}

}  // namespace

Result<Tokenizer, std::string> Tokenizer::load(const std::filesystem::path& folder) {
  Tokenizer tokenizer;
  auto read_json = [&](const std::string& name) -> Result<nlohmann::json, std::string> {
    std::ifstream in(folder / name);
    if (!in) return fail("cannot read " + (folder / name).string());
    try {
      return nlohmann::json::parse(in);
    } catch (const std::exception& e) {
      return fail((folder / name).string() + " is not JSON: " + e.what());
    }
  };
  auto vocab = read_json("vocab.json");
  if (!vocab) return fail(vocab.error());
  if (!vocab->is_object()) return fail(std::string("vocab.json is not an object"));

  const auto letters = byte_letters();
  std::unordered_map<char32_t, unsigned char> bytes_of;
  for (int b = 0; b < 256; ++b) bytes_of[letters[b]] = static_cast<unsigned char>(b);

  constexpr std::int64_t most_tokens = 1 << 20;
  auto place = [&](std::int64_t id) -> bool {
    if (id < 0 || id >= most_tokens) return false;
    // Ids may come in any order, so both tables grow together to the highest id seen; gaps keep an
    // empty piece and decode to nothing.
    if (id >= static_cast<std::int64_t>(tokenizer.pieces_.size())) {
      tokenizer.pieces_.resize(static_cast<std::size_t>(id) + 1);
      tokenizer.is_special_.resize(static_cast<std::size_t>(id) + 1, false);
    }
    return true;
  };
  std::string bytes;
  for (auto& [spelled, id_value] : vocab->items()) {
    if (!id_value.is_number_integer()) return fail("vocab.json: " + spelled + " has no id");
    auto id = id_value.get<std::int64_t>();
    if (!place(id)) return fail("vocab.json: id out of range for " + spelled);
    // Skipping ids_ and pieces_ here keeps text that merely spells such a name from being encoded
    // as the special token.
    if (spelled.size() > 4 && spelled.starts_with("<|") && spelled.ends_with("|>")) {
      tokenizer.is_special_[id] = true;
      tokenizer.specials_[spelled] = id;
      continue;
    }
    if (!letters_to_bytes(spelled, bytes_of, bytes))
      return fail("vocab.json: " + spelled + " is not byte-level");
    tokenizer.pieces_[id] = bytes;
    tokenizer.ids_[bytes] = id;
  }

  // Special tokens are in added_tokens.json, or in tokenizer.json's "added_tokens" list.
  if (std::filesystem::exists(folder / "added_tokens.json")) {
    auto added = read_json("added_tokens.json");
    if (!added) return fail(added.error());
    for (auto& [name, id_value] : added->items()) {
      if (!id_value.is_number_integer() || !place(id_value.get<std::int64_t>()))
        return fail("added_tokens.json: bad id for " + name);
      auto id = id_value.get<std::int64_t>();
      // The id may already have a piece from vocab.json; as a special token it must add nothing to
      // decoded text.
      tokenizer.pieces_[id].clear();
      tokenizer.is_special_[id] = true;
      tokenizer.specials_[name] = id;
    }
  } else if (std::filesystem::exists(folder / "tokenizer.json")) {
    auto whole = read_json("tokenizer.json");
    if (!whole) return fail(whole.error());
    for (auto& entry : (*whole)["added_tokens"]) {
      if (!entry.contains("id") || !entry.contains("content") || !entry["id"].is_number_integer() ||
          !entry["content"].is_string() || !place(entry["id"].get<std::int64_t>()))
        return fail(std::string("tokenizer.json: an added token without id and content"));
      auto id = entry["id"].get<std::int64_t>();
      tokenizer.pieces_[id].clear();
      tokenizer.is_special_[id] = true;
      tokenizer.specials_[entry["content"].get<std::string>()] = id;
    }
  } else {
    return fail("neither added_tokens.json nor tokenizer.json is in " + folder.string());
  }

  std::ifstream merges(folder / "merges.txt");
  if (!merges) return fail("cannot read " + (folder / "merges.txt").string());
  std::string line, left, right;
  int rank = 0;
  while (std::getline(merges, line)) {
    // Skipped lines use up no rank; the order of the remaining lines is the priority encode
    // follows, lower first.
    if (line.empty() || line.starts_with("#version")) continue;
    // The first space can only be the separator, because a space byte inside a token is spelled as
    // letter 288.
    auto space = line.find(' ');
    if (space == std::string::npos) return fail("merges.txt: a line without a pair: " + line);
    if (!letters_to_bytes(line.substr(0, space), bytes_of, left) ||
        !letters_to_bytes(line.substr(space + 1), bytes_of, right))
      return fail("merges.txt: not byte-level: " + line);
    // A repeated pair keeps its first and lower rank, because emplace does not overwrite. encode
    // must build its lookup key in the same way: left, byte 1, right.
    tokenizer.ranks_.emplace(left + '\x01' + right, rank++);
  }
  return tokenizer;
}

// Pieces are raw bytes, so a character split over several tokens comes out whole only when all its
// ids are present and in order. Ids outside the table are skipped.
std::string Tokenizer::decode(const std::vector<std::int64_t>& ids) const {
  std::string text;
  for (auto id : ids)
    if (id >= 0 && id < size() && !is_special_[id]) text += pieces_[id];
  return text;
}

// Returns -1 for an unknown name, which no real id can equal because place refuses negative ids.
std::int64_t Tokenizer::special(const std::string& name) const {
  auto found = specials_.find(name);
  return found == specials_.end() ? -1 : found->second;
}

std::vector<std::int64_t> Tokenizer::encode(const std::string& text) const {
  std::vector<std::int64_t> ids;
  for (const auto& word : split_words(text)) {
    std::vector<std::string> parts;
    for (char byte : word) parts.emplace_back(1, byte);
    // Each pass joins the adjacent pair of lowest rank, the leftmost if it occurs twice: with "l
    // o" at rank 0 and "lo w" at rank 1, "low" goes from l, o, w to lo, w and then low. It stops
    // when one part is left or no pair has a rank.
    while (parts.size() > 1) {
      int best = std::numeric_limits<int>::max();
      std::size_t at = 0;
      for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        auto found = ranks_.find(parts[i] + '\x01' + parts[i + 1]);
        if (found != ranks_.end() && found->second < best) {
          best = found->second;
          at = i;
        }
      }
      if (best == std::numeric_limits<int>::max()) break;
      parts[at] += parts[at + 1];
      parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(at) + 1);
    }
    for (const auto& part : parts) {
      // A part that has no id is left out of the result without an error.
      auto found = ids_.find(part);
      if (found != ids_.end()) ids.push_back(found->second);
    }
  }
  return ids;
}

}  // namespace quibra::hearing
