/*
 * Serves the site compiled into the executable. resolve turns a request path into a table entry,
 * decompress expands its Brotli stream, and content_type picks the MIME type from the key or,
 * failing that, from the bytes; load runs the three in that order. Failures come back as results,
 * and the logger may be null.
 */
#include "site/table.hpp"

#include <brotli/decode.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace quibra::host::site {

// The index holds pointers into the span and views of the entries' keys, so the entries must
// outlive the table. When a key occurs twice, emplace keeps the first.
Table::Table(std::span<const Entry> entries) {
  index_.reserve(entries.size());
  for (const Entry& entry : entries) index_.emplace(entry.key, &entry);
}

const Entry* Table::find(std::string_view key) const {
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : it->second;
}

namespace {

// Returns -1 for a character that is no hex digit, which percent_decode uses to tell an escape
// from a literal percent sign.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the valid UTF-8 sequence starting at bytes[i], or 0 when invalid.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // These bounds apply to the second byte only. E0 80 80, for example, is rejected because 80 is
  // below the narrowed bound A0.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid; this check also keeps the loop below
  // inside the buffer.
  if (i + length > bytes.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char c = byte(i + k);
    const unsigned char lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
    if (c < lo || c > hi) return 0;
  }
  return length;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  // Plain ASCII without escapes, the usual request, is already decoded.
  if (std::all_of(text.begin(), text.end(),
                  [](char c) { return c != '%' && static_cast<unsigned char>(c) < 0x80; }))
    return std::string(text);
  // Escapes are undone before any UTF-8 check, because one character may be spread over several of
  // them: %C3%A9 gives the bytes C3 A9, a single character.
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An incomplete or non-hex escape stays as written. Decoded text is not scanned again, so
    // %2541 becomes %41, not A.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      bytes.push_back(text[i]);
    }
  }
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = utf8_sequence_length(bytes, i);
    // Only one byte is skipped, so decoding resumes at the very next byte; %E2%82 alone gives two
    // replacement characters.
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes, i, length);
      i += length;
    }
  }
  return out;
}

Result<const Entry*> resolve(const Table& table, std::string_view request_path,
                             spdlog::logger* log) {
  std::string_view path = request_path;
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // The key is "/" + the candidate, the decoded path without its first character.
  std::string key = path.empty() ? std::string("/index.html") : percent_decode(path);
  // The string cannot be empty here, since a non-empty path decodes to at least one byte.
  key[0] = '/';
  const std::size_t base = key.size();
  const std::string_view suffixes[] = {"", ".html", "/index.html"};
  // One pass more than there are suffixes: the last tries the front page, so an unknown path still
  // resolves when /index.html exists. For /en/sign-in/ the keys are /en/sign-in, /en/sign-in.html,
  // /en/sign-in/index.html and /index.html.
  for (std::size_t i = 0; i <= std::size(suffixes); ++i) {
    if (i < std::size(suffixes)) {
      key.resize(base);
      key += suffixes[i];
    } else {
      key = "/index.html";
    }
    if (const Entry* entry = table.find(key)) return entry;
    if (log && i < std::size(suffixes)) {
      const std::string next = i + 1 < std::size(suffixes)
                                   ? key.substr(0, base) + std::string(suffixes[i + 1])
                                   : std::string("/index.html");
      log->debug("asset {} not found, trying {}", key, next);
    }
  }
  if (log) log->error("asset not found: {}", request_path);
  return fail("asset not found");
}

Result<std::string> decompress(const Entry& entry) {
  std::string out(entry.size, '\0');
  // Goes in as the buffer's capacity and comes back as the number of bytes produced.
  std::size_t written = out.size();
  const auto status = BrotliDecoderDecompress(
      entry.compressed.size(), reinterpret_cast<const std::uint8_t*>(entry.compressed.data()),
      &written, reinterpret_cast<std::uint8_t*>(out.data()));
  // Content longer than the buffer does not end in success, and shorter content leaves written
  // below the size, so both are refused.
  if (status != BROTLI_DECODER_RESULT_SUCCESS || written != entry.size)
    return fail("corrupt asset " + std::string(entry.key));
  return out;
}

std::string_view content_type(std::string_view key, std::string_view bytes) {
  struct Kind {
    std::string_view extension, mime;
  };
  static constexpr Kind kinds[] = {
      {".html", "text/html"},       {".txt", "text/plain"},
      {".js", "text/javascript"},   {".mjs", "text/javascript"},
      {".css", "text/css"},         {".json", "application/json"},
      {".woff2", "font/woff2"},     {".woff", "font/woff"},
      {".png", "image/png"},        {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},      {".ico", "image/x-icon"},
      {".svg", "image/svg+xml"},    {".webmanifest", "application/manifest+json"},
      {".map", "application/json"}, {".xml", "application/xml"},
      {".webp", "image/webp"},      {".gif", "image/gif"},
  };
  const std::size_t slash = key.rfind('/');
  // Cut at the last slash first, so that a dot in a directory name is not taken for an extension.
  const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string extension(name.substr(dot));
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const Kind& kind : kinds)
      if (kind.extension == extension) return kind.mime;
  }

  // The name tells nothing: look at the bytes.
  const auto starts = [&](std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
  };
  if (starts("\x89PNG")) return "image/png";
  if (starts("\xFF\xD8\xFF")) return "image/jpeg";
  if (starts("GIF8")) return "image/gif";
  if (starts("wOF2")) return "font/woff2";
  std::size_t first = bytes.find_first_not_of(" \t\r\n");
  std::string head(bytes.substr(first == std::string_view::npos ? bytes.size() : first, 64));
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (head.starts_with("<!doctype html") || head.starts_with("<html")) return "text/html";
  if (head.starts_with("<svg") ||
      (head.starts_with("<?xml") && bytes.find("<svg") != std::string_view::npos))
    return "image/svg+xml";
  if (bytes.find('\0') != std::string_view::npos) return "application/octet-stream";
  return "text/plain";
}

Result<Asset> load(const Table& table, std::string_view request_path, spdlog::logger* log) {
  auto entry = resolve(table, request_path, log);
  if (!entry) return entry.error();
  auto bytes = decompress(**entry);
  if (!bytes) {
    if (log) log->error("{}", bytes.error().message);
    return bytes.error();
  }
  // The bytes move in first because content_type reads them from the asset. The type follows the
  // key that was found, not the request: /en/sign-in answered by /en/sign-in/index.html is
  // text/html.
  Asset asset{std::string((*entry)->key), {}, std::move(*bytes)};
  asset.mime = std::string(content_type(asset.key, asset.bytes));
  if (log) log->info("served {} -> {}", request_path, asset.key);
  return asset;
}

}  // namespace quibra::host::site
