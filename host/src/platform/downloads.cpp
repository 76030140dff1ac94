/*
 * Connects a window's WebKit signals for downloads and permission requests to the policy
 * functions. A started download gets its own handlers, which choose a target file and log a
 * failure; a permission request is translated into the policy's own type, decided and logged. The
 * window's Impl travels as a bare pointer through every signal, so it must outlive these
 * connections.
 */
#include "policy/downloads.hpp"

#include <glib.h>

#include "platform/window_parts.hpp"
#include "policy/permissions.hpp"

namespace quibra::host::platform {
namespace {

// Returning TRUE tells WebKit that the destination has been decided here.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* impl = static_cast<Window::Impl*>(data);
  const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // GLib gives null when no download folder is configured, hence the fallback to Downloads in the
  // home folder.
  const std::filesystem::path folder = special
                                           ? std::filesystem::path(special)
                                           : std::filesystem::path(g_get_home_dir()) / "Downloads";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const auto target = policy::download_target(folder, suggested ? suggested : "", impl->downloads);
  Chars uri(g_filename_to_uri(target.c_str(), nullptr, nullptr));
  // Makes WebKit fail the download rather than replace a file that appears at the target in the
  // meantime.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri.get());
  // Logged when the target is chosen, so a "download failed" line can still follow.
  impl->host_log->info("download saved as {}", target.string());
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
  // The plus turns the lambda into a plain function pointer, which G_CALLBACK can cast.
  g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload*, GError* error, gpointer d) {
                     static_cast<Window::Impl*>(d)->host_log->error("download failed: {}",
                                                                    error->message);
                   }),
                   data);
}

// Any other kind of request keeps the default-constructed kind, and policy::grants() decides on
// that.
policy::PermissionRequest read_request(WebKitPermissionRequest* request) {
  policy::PermissionRequest read;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    read.kind = policy::PermissionRequest::Kind::media;
    read.audio = webkit_user_media_permission_is_for_audio_device(media);
    read.video = webkit_user_media_permission_is_for_video_device(media);
  } else if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    read.kind = policy::PermissionRequest::Kind::device_list;
  }
  return read;
}

gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
  auto* impl = static_cast<Window::Impl*>(data);
  const bool granted = policy::grants(read_request(request));
  impl->host_log->info("{} permission request: {}", granted ? "granted" : "denied",
                       G_OBJECT_TYPE_NAME(request));
  if (granted)
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  // TRUE stops WebKit's default handler, as the request has been answered.
  return TRUE;
}

}  // namespace

void connect_downloads(Window::Impl* impl) {
  g_signal_connect(impl->web.get(), "download-started", G_CALLBACK(on_download_started), impl);
}

void connect_permissions(Window::Impl* impl) {
  g_signal_connect(impl->view, "permission-request", G_CALLBACK(on_permission), impl);
}

}  // namespace quibra::host::platform
