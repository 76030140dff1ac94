/*
 * Serves the embedded site to the web view through the app: scheme. serve_site registers the
 * scheme on the shared web context, and WebKit then calls serve for requests to it. serve checks
 * the origin, loads the asset by path and finishes the request once, with either an error or a
 * response that carries the bytes.
 */
#include "log/log.hpp"
#include "platform/window_parts.hpp"

namespace quibra::host::platform {
namespace {

void serve(WebKitURISchemeRequest* request, gpointer data) {
  auto* impl = static_cast<Window::Impl*>(data);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  const std::string path = raw_path ? raw_path : "";
  auto finish_error = [&](const std::string& message) {
    OwnedError error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
  };
  if (bridge::origin_of(uri) != "app://main") {
    impl->site_log->error("asset not found: {}", log::redact_url(uri));
    return finish_error("asset not found");
  }
  auto asset = site::load(impl->needs.startup.site, path, impl->site_log.get());
  if (!asset) return finish_error(asset.error().message);

  // Hands the asset's buffer to GBytes without copying it: the heap string lives until the last
  // reference to the bytes is dropped, when the free function deletes it.
  auto* bytes = new std::string(std::move(asset->bytes));
  GBytes* body = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, bytes);
  Object<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  const gsize size = g_bytes_get_size(body);
  // The stream keeps a reference of its own, so the data outlives this one.
  g_bytes_unref(body);
  Object<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), asset->mime.c_str());
  // The content type alone is not visible to fetch(); the header is.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset->mime.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void serve_site(Window::Impl* impl) {
  WebKitWebContext* web = impl->web.get();
  // No destroy notify is given, so the context does not own impl, which must outlive the requests.
  webkit_web_context_register_uri_scheme(web, "app", serve, impl, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
}

}  // namespace quibra::host::platform
