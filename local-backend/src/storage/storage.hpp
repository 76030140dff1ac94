#pragma once
// Public storage: GET /storage/v1/object/public/<bucket>/<path>, served from a
// folder (the release feed and installers live in its "releases" bucket).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "http/http.hpp"

namespace quibra::storage {

// The file a public object path names inside `root`, or nothing when the path
// is malformed or would leave the folder (dot segments, symbolic links out).
std::optional<std::filesystem::path> resolve(const std::filesystem::path& root,
                                             std::string_view object_path);

std::string content_type_for(const std::filesystem::path& file);

class PublicFiles {
 public:
  explicit PublicFiles(std::filesystem::path root) : root_(std::move(root)) {}
  void add_routes(http::Router& router);

 private:
  void serve(const httplib::Request& req, httplib::Response& res);
  std::filesystem::path root_;
};

}  // namespace quibra::storage
