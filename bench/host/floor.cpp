// The floor the host is measured against: a bare GTK window with a WebKitGTK view that
// loads a page from a custom scheme, and says when the load finished. It runs the engine as
// the host does (the JIT setting, the sandbox, persistent website data and the cache model),
// so the ratio measures what the host adds, not different engine settings.
// Without arguments it loads one small page; with `--site DIR` it serves the built site's
// plain files and opens the same sign-in page as the host, so the page's own weight is in
// both programs and the ratio is left with the host's part alone.
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/engine.hpp"

namespace {

constexpr char kPage[] =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Floor</title></head>"
    "<body><h1>Sign in</h1><p>One small page.</p></body></html>";

std::string site_dir;

const char* mime_of(const std::string& path) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html"},   {".js", "text/javascript"},   {".css", "text/css"},
      {".woff2", "font/woff2"}, {".svg", "image/svg+xml"},    {".png", "image/png"},
      {".txt", "text/plain"},   {".json", "application/json"}};
  for (const auto& [ext, type] : kTypes)
    if (path.size() >= std::strlen(ext) && path.ends_with(ext)) return type;
  return "application/octet-stream";
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  if (site_dir.empty()) {
    GInputStream* stream = g_memory_input_stream_new_from_data(kPage, std::strlen(kPage), nullptr);
    webkit_uri_scheme_request_finish(request, stream, std::strlen(kPage), "text/html");
    g_object_unref(stream);
    return;
  }
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.find("..") != std::string::npos) path = "/";
  if (path.empty() || path.back() == '/') path += "index.html";
  std::ifstream file(site_dir + path, std::ios::binary);
  if (!file) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  std::ostringstream body;
  body << file.rdbuf();
  auto* bytes = new std::string(body.str());
  GBytes* data = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  webkit_uri_scheme_request_finish(request, stream, g_bytes_get_size(data), mime_of(path));
  g_bytes_unref(data);
  g_object_unref(stream);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  std::printf("load finished: %s\n", webkit_web_view_get_uri(view));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  quibra::host::platform::configure_web_engine();
  gtk_init(&argc, &argv);
  if (argc == 3 && std::strcmp(argv[1], "--site") == 0) site_dir = argv[2];
  const std::string data = std::string(g_get_user_data_dir()) + "/quibra-floor";
  const std::string cache = std::string(g_get_user_cache_dir()) + "/quibra-floor";
  g_mkdir_with_parents(data.c_str(), 0700);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context, "floor", serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "floor");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "floor");
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
  g_object_unref(settings);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view),
                           site_dir.empty() ? "floor://page/" : "floor://page/en/sign-in/");
  gtk_widget_show_all(window);
  gtk_main();
  g_object_unref(context);
  g_object_unref(manager);
  return 0;
}
