/*
 * Grants microphone-only requests and device listing; a media request that also wants video is
 * refused whole, as is any other kind.
 */
#include "policy/permissions.hpp"

namespace quibra::host::policy {

bool grants(const PermissionRequest& request) {
  switch (request.kind) {
    case PermissionRequest::Kind::media:
      return request.audio && !request.video;
    case PermissionRequest::Kind::device_list:
      return true;
    case PermissionRequest::Kind::other:
      return false;
  }
  return false;
}

}  // namespace quibra::host::policy
