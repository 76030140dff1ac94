#pragma once

namespace quibra::host::policy {

// A page's request for a device or a capability, as the platform layer reads it.
struct PermissionRequest {
  enum class Kind { media, device_list, other } kind = Kind::other;
  bool audio = false;
  bool video = false;
};

// The microphone (and the list of devices, which picking one needs) is granted without a
// question of our own: the system's prompt is the only consent asked. Nothing else is.
bool grants(const PermissionRequest& request);

}  // namespace quibra::host::policy
