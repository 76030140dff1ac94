#pragma once

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace quibra::host {

// The text with each byte that `escaped` picks written through `format`, a printf format
// of one unsigned byte ("%%%02X", "\\u%04X"...); the other bytes as they are.
template <class Pick>
std::string escape_bytes(std::string_view text, Pick escaped, const char* format) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (escaped(byte)) {
      char escape[16];
      std::snprintf(escape, sizeof escape, format, static_cast<unsigned>(byte));
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

inline bool is_control(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

inline std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace quibra::host
