#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/result.hpp"

namespace spdlog {
class logger;
}

namespace quibra::host::site {

// One file of the views' site as compiled into the executable.
struct Entry {
  std::string_view key;         // absolute path inside the site, "/en/sign-in/index.html"
  std::string_view compressed;  // Brotli stream
  std::size_t size;             // decompressed length
};

// Read-only lookup over the compiled entries; safe to share between threads.
class Table {
 public:
  explicit Table(std::span<const Entry> entries);

  const Entry* find(std::string_view key) const;
  std::size_t size() const { return index_.size(); }

 private:
  std::unordered_map<std::string_view, const Entry*> index_;
};

struct Asset {
  std::string key;
  std::string mime;
  std::string bytes;
};

// Percent-decodes as UTF-8; invalid sequences become U+FFFD.
std::string percent_decode(std::string_view text);

// Maps a request path to a table entry: trailing "/" dropped, decoded, then the
// candidate, candidate + ".html", candidate + "/index.html" and "index.html" in turn.
Result<const Entry*> resolve(const Table& table, std::string_view request_path,
                             spdlog::logger* log = nullptr);

Result<std::string> decompress(const Entry& entry);

std::string_view content_type(std::string_view key, std::string_view bytes);

// resolve + decompress + content type; what the scheme handler serves.
Result<Asset> load(const Table& table, std::string_view request_path,
                   spdlog::logger* log = nullptr);

}  // namespace quibra::host::site

namespace quibra::host::site {
// The site compiled into this executable (generated at build time).
std::span<const Entry> embedded_site();
}  // namespace quibra::host::site
