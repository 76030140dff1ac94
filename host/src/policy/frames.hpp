#pragma once

#include <string>
#include <string_view>
#include <vector>

// Which documents carry the bridge, which frames may load, and the origin a command call is
// judged by. Decisions only: the platform layer asks and applies them.
namespace quibra::host::policy {

class Frames {
 public:
  explicit Frames(std::string app_origin) : app_origin_(std::move(app_origin)) {}

  // URL patterns of the documents the bridge scripts are injected into: the views' own.
  // Patterns match hosts without their port, so the scripts check the origin again.
  std::vector<std::string> bridge_documents() const;

  // A frame inside the page may show the views' own origin (and blob: URLs it made);
  // the views frame nothing else.
  bool may_load_subframe(std::string_view uri) const;

  // The origin a call is judged by: the origin its sending frame reported, when that is
  // also the origin of the document the view shows; otherwise none, which nothing allows.
  std::string caller_origin(std::string_view frame_origin, std::string_view view_uri) const;

  const std::string& app_origin() const { return app_origin_; }

 private:
  std::string app_origin_;
};

}  // namespace quibra::host::policy
