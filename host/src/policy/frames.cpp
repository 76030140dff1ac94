/*
 * Answers questions about documents and frames by comparing origins, with an empty result or false
 * as the refusal.
 */
#include "policy/frames.hpp"

#include "bridge/bridge.hpp"

namespace quibra::host::policy {

std::vector<std::string> Frames::bridge_documents() const {
  std::string origin = app_origin_;
  const std::size_t host = origin.find("://");
  if (host == std::string::npos) return {};
  if (const std::size_t port = origin.find(':', host + 3); port != std::string::npos)
    origin.erase(port);
  return {origin + "/*"};
}

bool Frames::may_load_subframe(std::string_view uri) const {
  if (uri.starts_with("blob:")) uri.remove_prefix(5);
  return !app_origin_.empty() && bridge::origin_of(uri) == app_origin_;
}

std::string Frames::caller_origin(std::string_view frame_origin, std::string_view view_uri) const {
  if (view_uri.starts_with("blob:")) view_uri.remove_prefix(5);
  // An empty claim is refused first, so it cannot match an empty origin.
  if (frame_origin.empty() || frame_origin != bridge::origin_of(view_uri)) return {};
  return std::string(frame_origin);
}

}  // namespace quibra::host::policy
