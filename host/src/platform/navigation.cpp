/*
 * Watches page loads and decides what the web view may open. connect_navigation ties three
 * handlers to the view, all sharing the window's impl: two follow a load to its end or failure,
 * the third answers WebKit's policy questions about new windows, navigations and responses. URLs
 * pass through log::redact_url before they are logged.
 */
#include <malloc.h>

#include "log/log.hpp"
#include "platform/window_parts.hpp"

namespace quibra::host::platform {
namespace {

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* impl = static_cast<Window::Impl*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  // The commit is the point where the new document replaces the old one; clearing earlier would
  // cut off a page that stays because the load failed.
  if (event == WEBKIT_LOAD_COMMITTED) impl->needs.events.clear();  // the old page's listeners
  if (event == WEBKIT_LOAD_FINISHED) {
    impl->host_log->info("load finished: {}", log::redact_url(uri ? uri : ""));
    malloc_trim(0);  // the page's files were decompressed into short-lived buffers
  }
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  static_cast<Window::Impl*>(data)->host_log->warn("load failed: {}: {}", log::redact_url(uri),
                                                   error ? error->message : "");
  // FALSE lets WebKit go on with its own error handling.
  return FALSE;
}

// TRUE means the decision was settled here with ignore, use or download; FALSE leaves it to
// WebKit's default handler.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto* impl = static_cast<Window::Impl*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      // There is one window; outside links reach the system browser through the bridge.
      auto* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      impl->host_log->info("new window refused: {}", log::redact_url(uri ? uri : ""));
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) {
        // A frame inside a page: the views frame nothing of another origin.
        const char* uri =
            webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
        if (!impl->frames.may_load_subframe(uri ? uri : "")) {
          impl->host_log->warn("frame refused: {}", log::redact_url(uri ? uri : ""));
          webkit_policy_decision_ignore(decision);
          return TRUE;
        }
        return FALSE;
      }
      // A main document of a type WebKit cannot show is turned into a download instead of a page.
      if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_download(decision);
        return TRUE;
      }
      return FALSE;
    }
    default:
      // Navigation actions of subframes pass here as well; a subframe is judged above, once its
      // response arrives.
      webkit_policy_decision_use(decision);  // blob: and data: too, for downloads
      return TRUE;
  }
}

}  // namespace

void connect_navigation(Window::Impl* impl) {
  g_signal_connect(impl->view, "load-changed", G_CALLBACK(on_load_changed), impl);
  g_signal_connect(impl->view, "load-failed", G_CALLBACK(on_load_failed), impl);
  g_signal_connect(impl->view, "decide-policy", G_CALLBACK(on_decide_policy), impl);
}

}  // namespace quibra::host::platform
