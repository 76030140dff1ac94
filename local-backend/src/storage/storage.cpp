/*
 * Answers GET requests for files under a root folder. The path after the route prefix goes through
 * resolve, which either gives a path inside the root or nothing; serve then reads that file whole
 * into memory and hands it to the HTTP library with a type taken from its name. Refusals in serve
 * leave through storage_error, so they share one JSON shape. Nothing is kept between requests: the
 * disk is read again each time.
 */
#include "storage/storage.hpp"

#include <fstream>
#include <sstream>

namespace quibra::storage {
namespace {

constexpr std::string_view kPrefix = "/storage/v1/object/public/";

void storage_error(httplib::Response& res, int status, const std::string& error,
                   const std::string& message) {
  http::send_json(res, status,
                  {{"statusCode", std::to_string(status)}, {"error", error}, {"message", message}});
}

// The size check comes first because the subtraction below it is unsigned and would wrap for a
// name shorter than the suffix.
bool ends_with(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::optional<std::filesystem::path> resolve(const std::filesystem::path& root,
                                             std::string_view object_path) {
  namespace fs = std::filesystem;
  // bucket/name..., every segment a plain name.
  fs::path relative;
  std::size_t segments = 0, start = 0;
  // The "<=" gives a trailing slash its own empty segment: for "a/b/" start reaches 4, equal to
  // the size, and the empty segment is refused.
  while (start <= object_path.size()) {
    auto slash = object_path.find('/', start);
    std::string_view seg = object_path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (seg.empty() || seg == "." || seg == ".." || seg.find('\\') != std::string_view::npos ||
        seg.find('\0') != std::string_view::npos)
      return std::nullopt;
    relative /= fs::path(std::string(seg));
    ++segments;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  // A bucket alone names no object, so at least one more segment is required.
  if (segments < 2) return std::nullopt;
  // A symbolic link inside the folder must not lead out of it either.
  std::error_code ec;
  // weakly_canonical resolves links in the part of the path that exists and accepts a missing
  // rest, so an absent file still gets a path here and becomes a 404 in serve.
  fs::path base = fs::weakly_canonical(root, ec);
  if (ec) return std::nullopt;
  fs::path full = fs::weakly_canonical(base / relative, ec);
  if (ec) return std::nullopt;
  // Compared by path component, not as text: with the root /srv/files, the path /srv/files2/x
  // differs at the second component, although the strings share a prefix.
  auto [b, f] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
  if (b != base.end()) return std::nullopt;
  return full;
}

// The first matching suffix wins, so a longer suffix must stand before a shorter one that it ends
// with. Matching is case-sensitive: "a.PNG" falls through to the generic type.
std::string content_type_for(const std::filesystem::path& file) {
  std::string name = file.filename().string();
  struct Kind {
    std::string_view suffix, type;
  } kinds[] = {
      {".json", "application/json"},
      {".tar.gz", "application/gzip"},
      {".gz", "application/gzip"},
      {".sig", "text/plain; charset=utf-8"},
      {".minisig", "text/plain; charset=utf-8"},
      {".txt", "text/plain; charset=utf-8"},
      {".html", "text/html; charset=utf-8"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".zip", "application/zip"},
  };
  for (const auto& k : kinds)
    if (ends_with(name, k.suffix)) return std::string(k.type);
  return "application/octet-stream";
}

void PublicFiles::add_routes(http::Router& router) {
  router.add_prefix(
      "GET", std::string(kPrefix), http::Access::public_page,
      [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
}

void PublicFiles::serve(const httplib::Request& req, httplib::Response& res) {
  // Relies on the prefix route: substr throws if the path is shorter than the prefix.
  auto file = resolve(root_, std::string_view(req.path).substr(kPrefix.size()));
  if (!file) return storage_error(res, 400, "InvalidKey", "Invalid object path");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(*file, ec))
    return storage_error(res, 404, "not_found", "Object not found");
  std::ifstream in(*file, std::ios::binary);
  std::ostringstream body;
  body << in.rdbuf();
  if (!in.good() && !in.eof())
    return storage_error(res, 500, "internal", "Object could not be read");
  // The library cuts the body to the ranges asked for; a range that starts past the end has
  // nothing to cut and is refused here, with a record, before it can cut that.
  auto size = static_cast<ssize_t>(body.str().size());
  // A negative first stands for a suffix range, where last is the number of bytes wanted. With 100
  // bytes, "99-" passes, "100-" is refused, and "-5" passes unless the file is empty.
  for (const auto& [first, last] : req.ranges) {
    bool satisfiable = first >= 0 ? first < size : last > 0 && size > 0;
    if (satisfiable) continue;
    const_cast<httplib::Request&>(req).ranges.clear();
    res.set_header("Content-Range", "bytes */" + std::to_string(size));
    return storage_error(res, 416, "InvalidRange", "The requested range is not satisfiable");
  }
  res.status = req.ranges.empty() ? 200 : 206;
  // no-cache still lets a client store the file, but it must revalidate before reusing it.
  res.set_header("Cache-Control", "no-cache");
  res.set_content(body.str(), content_type_for(*file));
}

}  // namespace quibra::storage
