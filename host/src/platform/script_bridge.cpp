/*
 * Connects page scripts to the host's commands and carries messages back. connect_bridge injects
 * one script into an isolated world and one into the page's own, and registers the handler that
 * on_message answers. A message travels as JSON text: on_message parses it, settles the caller's
 * origin and hands the call to bridge::dispatch with an object that sends the reply.
 * Window::deliver goes the other way and calls a function in the page with a callback number.
 */
#include "bridge/page_script.hpp"
#include "platform/window_parts.hpp"

namespace quibra::host::platform {
namespace {

using bridge::Json;

// The world the bridge's own script runs in. Only that world can reach the message
// handler, and page code can neither see nor change what runs there.
constexpr char kWorld[] = "quibra";

std::string with_origin(std::string_view script, const std::string& origin) {
  std::string out(script);
  const std::string marker = "%QUIBRA_ORIGIN%";
  // The origin as a JSON string, so no character of it can end the literal.
  const std::string literal = Json(origin).dump();
  for (std::size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at))
    out.replace(at, marker.size(), literal);
  return out;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* impl = static_cast<Window::Impl*>(data);
  // The answer may come after this handler has returned, so the reply and its context each get a
  // reference, which the lambda drops at its end; its body must therefore not run twice.
  webkit_script_message_reply_ref(reply);
  JSCContext* js = jsc_value_get_context(value);
  g_object_ref(js);
  bridge::Reply answer([reply, js](Result<Json> result) {
    if (result) {
      // Invalid UTF-8 in a result is replaced; with its default setting dump would throw.
      const std::string text = result->dump(-1, ' ', false, Json::error_handler_t::replace);
      Object<JSCValue> reply_value(jsc_value_new_from_json(js, text.c_str()));
      webkit_script_message_reply_return_value(reply, reply_value.get());
    } else {
      webkit_script_message_reply_return_error_message(reply, result.error().message.c_str());
    }
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  });

  Chars text(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
  // With exceptions off, bad JSON gives a discarded value, which fails the is_object test below.
  Json message = text ? Json::parse(text.get(), nullptr, false) : Json();
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    answer.fail("invalid bridge message");
    return TRUE;
  }
  bridge::Call call;
  call.name = message["cmd"].get<std::string>();
  if (message.contains("args") && message["args"].is_object()) call.args = message["args"];
  call.window = impl->config().window.label;
  const char* uri = webkit_web_view_get_uri(impl->view);
  const auto frame = message.value("origin", Json()).is_string()
                         ? message["origin"].get<std::string>()
                         : std::string();
  // The origin named in the message is only a claim: caller_origin keeps it if it matches the
  // document in view and otherwise returns an empty one.
  call.origin = impl->frames.caller_origin(frame, uri ? uri : "");
  impl->bridge_log->debug("invoke {} from {}", bridge::printable(call.name),
                          call.origin.empty() ? "?" : call.origin);
  bridge::dispatch(impl->needs.commands, impl->needs.startup.access, call, answer);
  // TRUE tells WebKit that the reply is handled here, even if it is sent later.
  return TRUE;
}

void add_script(WebKitUserContentManager* content, const std::string& source,
                const std::vector<std::string>& documents, const char* world) {
  std::vector<const char*> allow;
  for (const auto& pattern : documents) allow.push_back(pattern.c_str());
  // WebKit reads the list up to a null entry.
  allow.push_back(nullptr);
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               allow.data(), nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.data(),
                                     nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace

Status connect_bridge(Window::Impl* impl) {
  WebKitUserContentManager* content = impl->content.get();
  const auto documents = impl->frames.bridge_documents();
  if (documents.empty()) return fail("no origin for the bridge: " + impl->frames.app_origin());
  const std::string& origin = impl->frames.app_origin();
  add_script(content, with_origin(bridge::kPortScript, origin), documents, kWorld);
  add_script(content, with_origin(bridge::kPageScript, origin), documents, nullptr);
  // Connected before the handler is registered, so no message can arrive without a receiver.
  g_signal_connect(content, "script-message-with-reply-received::quibra", G_CALLBACK(on_message),
                   impl);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, "quibra",
                                                                              kWorld))
    return fail("cannot register the bridge");
  return ok();
}

void Window::deliver(std::uint64_t callback, const bridge::Json& message) {
  // The view pointer is null once the window is destroyed; later messages are dropped.
  if (!impl_->view) return;
  // Only the views' own documents have callbacks to call.
  const char* uri = webkit_web_view_get_uri(impl_->view);
  if (!uri || bridge::origin_of(uri) != impl_->frames.app_origin()) return;
  // Callback 7 with {"a":1} ends in __deliver(7,{"a":1}); the && test makes the script do nothing
  // in a page without the host object.
  const std::string script = "window.__QUIBRA_HOST__&&window.__QUIBRA_HOST__.__deliver(" +
                             std::to_string(callback) + "," +
                             message.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
  webkit_web_view_evaluate_javascript(impl_->view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

}  // namespace quibra::host::platform
