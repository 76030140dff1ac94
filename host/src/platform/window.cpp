#include "platform/window.hpp"

#include <glib-unix.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <malloc.h>
#include <spdlog/spdlog.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <random>
#include <set>
#include <vector>

#include "bridge/page_script.hpp"
#include "platform/gobject.hpp"

namespace quibra::host::platform {

using bridge::Json;

struct Window::Impl {
  app::Context& context;
  Options options;
  std::shared_ptr<spdlog::logger> host_log, site_log, bridge_log;
  std::string nonce;
  Object<WebKitWebsiteDataManager> data;
  Object<WebKitWebContext> web;
  Object<WebKitUserContentManager> content;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::set<std::filesystem::path> downloads;
  int exit_code = 0;
  bool running = false;

  Impl(app::Context& c, Options o) : context(c), options(std::move(o)) {}
  const app::Config& config() const { return context.startup->config; }
};

namespace {

using Impl = Window::Impl;

std::string random_nonce() {
  std::random_device device;
  std::string out;
  static constexpr char digits[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) out += digits[device() % 16];
  return out;
}

// --- embedded site --------------------------------------------------------

void serve(WebKitURISchemeRequest* request, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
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
  auto asset = site::load(impl->context.startup->site, path, impl->site_log.get());
  if (!asset) return finish_error(asset.error().message);

  auto* bytes = new std::string(std::move(asset->bytes));
  GBytes* body = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, bytes);
  Object<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  const gsize size = g_bytes_get_size(body);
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

// --- bridge ---------------------------------------------------------------

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  webkit_script_message_reply_ref(reply);
  JSCContext* js = jsc_value_get_context(value);
  g_object_ref(js);
  bridge::Reply answer([reply, js](Result<Json> result) {
    if (result) {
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
  Json message = text ? Json::parse(text.get(), nullptr, false) : Json();
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    answer.fail("invalid bridge message");
    return TRUE;
  }
  bridge::Call call;
  call.name = message["cmd"].get<std::string>();
  if (message.contains("args") && message["args"].is_object()) call.args = message["args"];
  call.window = impl->config().window.label;
  // Only our own script knows the nonce; frames without it have no origin.
  const bool ours = message.contains("nonce") && message["nonce"] == impl->nonce;
  const char* uri = webkit_web_view_get_uri(impl->view);
  call.origin = ours && uri ? bridge::origin_of(uri) : std::string();
  impl->bridge_log->debug("invoke {} from {}", call.name, call.origin.empty() ? "?" : call.origin);
  bridge::dispatch(impl->context.commands, impl->context.startup->access, call, answer);
  return TRUE;
}

// --- web view signals -----------------------------------------------------

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  if (event == WEBKIT_LOAD_COMMITTED)
    impl->context.events.clear();  // the old page's listeners are gone
  if (event == WEBKIT_LOAD_FINISHED) {
    impl->host_log->info("load finished: {}", log::redact_url(uri ? uri : ""));
    malloc_trim(0);  // the page's files were decompressed into short-lived buffers
  }
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  static_cast<Impl*>(data)->host_log->warn("load failed: {}: {}", log::redact_url(uri),
                                           error ? error->message : "");
  return FALSE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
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
      if (webkit_response_policy_decision_is_main_frame_main_resource(response) &&
          !webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_download(decision);
        return TRUE;
      }
      return FALSE;
    }
    default:
      webkit_policy_decision_use(decision);  // blob: and data: too, for downloads
      return TRUE;
  }
}

gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  const bool microphone = (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) &&
                           webkit_user_media_permission_is_for_audio_device(
                               WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request)) &&
                           !webkit_user_media_permission_is_for_video_device(
                               WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request))) ||
                          WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request);
  impl->host_log->info("{} permission request: {}", microphone ? "granted" : "denied",
                       G_OBJECT_TYPE_NAME(request));
  if (microphone)
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  return TRUE;
}

// --- downloads ------------------------------------------------------------

// The suggested name, else "name (n).ext": never an existing file, nor one already given
// to another download of this run.
std::filesystem::path free_name(const std::filesystem::path& folder, std::string name,
                                std::set<std::filesystem::path>& claimed) {
  if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos)
    name.erase(0, slash + 1);
  if (name.empty() || name == "." || name == "..") name = "download";
  std::filesystem::path candidate = folder / name;
  const std::string stem = candidate.stem().string(), extension = candidate.extension().string();
  for (int n = 1; std::filesystem::exists(candidate) || claimed.contains(candidate); ++n)
    candidate = folder / (stem + " (" + std::to_string(n) + ")" + extension);
  claimed.insert(candidate);
  return candidate;
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  const std::filesystem::path folder = special
                                           ? std::filesystem::path(special)
                                           : std::filesystem::path(g_get_home_dir()) / "Downloads";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const auto target = free_name(folder, suggested ? suggested : "", impl->downloads);
  Chars uri(g_filename_to_uri(target.c_str(), nullptr, nullptr));
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri.get());
  impl->host_log->info("download saved as {}", target.string());
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
  g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload*, GError* error, gpointer d) {
                     static_cast<Impl*>(d)->host_log->error("download failed: {}", error->message);
                   }),
                   data);
}

// --- automation -----------------------------------------------------------

WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Impl*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* impl = static_cast<Impl*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, impl->config().product_name.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), data);
  impl->host_log->info("automation session started");
}

// --- menu -----------------------------------------------------------------

struct MenuItem {
  const char* label;
  guint key;
  GdkModifierType modifiers;
  std::function<void(Impl*)> action;
};

GtkWidget* add_menu(GtkWidget* bar, GtkAccelGroup* accel, Impl* impl, const char* title,
                    std::vector<MenuItem> items) {
  GtkWidget* menu = gtk_menu_new();
  gtk_menu_set_accel_group(GTK_MENU(menu), accel);
  for (auto& item : items) {
    if (!item.label) {
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
      continue;
    }
    GtkWidget* widget = gtk_menu_item_new_with_mnemonic(item.label);
    if (item.key)
      gtk_widget_add_accelerator(widget, "activate", accel, item.key, item.modifiers,
                                 GTK_ACCEL_VISIBLE);
    auto* action = new std::function<void(Impl*)>(std::move(item.action));
    g_object_set_data_full(G_OBJECT(widget), "quibra-action", action,
                           [](gpointer p) { delete static_cast<std::function<void(Impl*)>*>(p); });
    g_signal_connect(widget, "activate", G_CALLBACK(+[](GtkMenuItem* self, gpointer d) {
                       auto* run = static_cast<std::function<void(Impl*)>*>(
                           g_object_get_data(G_OBJECT(self), "quibra-action"));
                       (*run)(static_cast<Impl*>(d));
                     }),
                     impl);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
  }
  GtkWidget* top = gtk_menu_item_new_with_mnemonic(title);
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  return menu;
}

GtkWidget* build_menu(Impl* impl, Window* owner) {
  GtkAccelGroup* accel = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(impl->window), accel);
  g_object_unref(accel);
  GtkWidget* bar = gtk_menu_bar_new();
  const auto ctrl = GDK_CONTROL_MASK;
  const auto edit = [](const char* command) {
    return [command](Impl* i) { webkit_web_view_execute_editing_command(i->view, command); };
  };
  const auto close = [](Impl* i) { gtk_widget_destroy(i->window); };
  const auto none = static_cast<GdkModifierType>(0);
  add_menu(bar, accel, impl, ("_" + impl->config().product_name).c_str(),
           {{("About " + impl->config().product_name).c_str(), 0, none,
             [](Impl* i) {
               gtk_show_about_dialog(GTK_WINDOW(i->window), "program-name",
                                     i->config().product_name.c_str(), "version",
                                     i->config().version.c_str(), "comments",
                                     i->config().description.c_str(), nullptr);
             }},
            {nullptr, 0, none, {}},
            {"_Hide", GDK_KEY_h, ctrl, [](Impl* i) { gtk_window_iconify(GTK_WINDOW(i->window)); }},
            {nullptr, 0, none, {}},
            {"_Quit", GDK_KEY_q, ctrl, [owner](Impl*) { owner->quit(0); }}});
  add_menu(bar, accel, impl, "_File", {{"_Close Window", GDK_KEY_w, ctrl, close}});
  add_menu(bar, accel, impl, "_Edit",
           {{"_Undo", GDK_KEY_z, ctrl, edit(WEBKIT_EDITING_COMMAND_UNDO)},
            {"_Redo", GDK_KEY_z, static_cast<GdkModifierType>(ctrl | GDK_SHIFT_MASK),
             edit(WEBKIT_EDITING_COMMAND_REDO)},
            {nullptr, 0, none, {}},
            {"Cu_t", GDK_KEY_x, ctrl, edit(WEBKIT_EDITING_COMMAND_CUT)},
            {"_Copy", GDK_KEY_c, ctrl, edit(WEBKIT_EDITING_COMMAND_COPY)},
            {"_Paste", GDK_KEY_v, ctrl, edit(WEBKIT_EDITING_COMMAND_PASTE)},
            {"Select _All", GDK_KEY_a, ctrl, edit(WEBKIT_EDITING_COMMAND_SELECT_ALL)}});
  add_menu(bar, accel, impl, "_View",
           {{"_Fullscreen", GDK_KEY_F11, none, [](Impl* i) {
               GdkWindow* gdk = gtk_widget_get_window(i->window);
               if (gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN))
                 gtk_window_unfullscreen(GTK_WINDOW(i->window));
               else
                 gtk_window_fullscreen(GTK_WINDOW(i->window));
             }}});
  add_menu(
      bar, accel, impl, "_Window",
      {{"_Minimize", GDK_KEY_m, ctrl, [](Impl* i) { gtk_window_iconify(GTK_WINDOW(i->window)); }},
       {"Ma_ximize", 0, none,
        [](Impl* i) {
          if (gtk_window_is_maximized(GTK_WINDOW(i->window)))
            gtk_window_unmaximize(GTK_WINDOW(i->window));
          else
            gtk_window_maximize(GTK_WINDOW(i->window));
        }},
       {nullptr, 0, none, {}},
       {"_Close Window", 0, none, close}});
  add_menu(bar, accel, impl, "_Help", {});
  return bar;
}

bool make_private_folder(const std::filesystem::path& folder) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return false;
  return g_chmod(folder.c_str(), 0700) == 0;
}

}  // namespace

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Window::~Window() {
  if (impl_->window) gtk_widget_destroy(impl_->window);
  impl_->context.services = nullptr;
}

Result<std::unique_ptr<Window>> Window::create(app::Context& context, Options options) {
  auto impl = std::make_unique<Impl>(context, std::move(options));
  Impl* self = impl.get();
  const app::Config& config = self->config();
  self->host_log = context.log->module("host");
  self->site_log = context.log->module("site");
  self->bridge_log = context.log->module("bridge");
  self->nonce = random_nonce();

  if (!make_private_folder(self->options.data_dir))
    return fail("cannot create the web storage folder " + self->options.data_dir.string());
  self->data.reset(webkit_website_data_manager_new(
      "base-data-directory", self->options.data_dir.c_str(), "base-cache-directory",
      self->options.cache_dir.c_str(), nullptr));
  self->web.reset(webkit_web_context_new_with_website_data_manager(self->data.get()));
  WebKitWebContext* web = self->web.get();
  webkit_web_context_set_sandbox_enabled(web, TRUE);
  webkit_web_context_set_cache_model(web, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(web, "app", serve, self, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
  g_signal_connect(web, "download-started", G_CALLBACK(on_download_started), self);
  if (config.variant.allow_automation) {
    webkit_web_context_set_automation_allowed(web, TRUE);
    g_signal_connect(web, "automation-started", G_CALLBACK(on_automation_started), self);
  }

  self->content.reset(webkit_user_content_manager_new());
  std::string script(bridge::kPageScript);
  script.replace(script.find("%QUIBRA_NONCE%"), 14, self->nonce);
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(self->content.get(), user_script);
  webkit_user_script_unref(user_script);
  g_signal_connect(self->content.get(), "script-message-with-reply-received::quibra",
                   G_CALLBACK(on_message), self);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(self->content.get(),
                                                                              "quibra", nullptr))
    return fail("cannot register the bridge");

  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-media-stream", TRUE, "enable-mock-capture-devices", config.variant.allow_automation,
      "enable-developer-extras", !config.variant.dev_server.empty(), "hardware-acceleration-policy",
      WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);

  self->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(self->window), config.window.title.c_str());
  gtk_window_set_position(GTK_WINDOW(self->window), GTK_WIN_POS_CENTER);
  g_signal_connect(self->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer d) {
                     auto* i = static_cast<Impl*>(d);
                     i->window = nullptr;
                     i->view = nullptr;
                     if (i->running) gtk_main_quit();
                   }),
                   self);

  self->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web,
                                            "user-content-manager", self->content.get(), "settings",
                                            settings, "is-controlled-by-automation",
                                            config.variant.allow_automation, nullptr));
  g_object_unref(settings);
  g_signal_connect(self->view, "load-changed", G_CALLBACK(on_load_changed), self);
  g_signal_connect(self->view, "load-failed", G_CALLBACK(on_load_failed), self);
  g_signal_connect(self->view, "decide-policy", G_CALLBACK(on_decide_policy), self);
  g_signal_connect(self->view, "permission-request", G_CALLBACK(on_permission), self);
  g_signal_connect(self->view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer d) {
                     auto* i = static_cast<Impl*>(d);
                     if (i->window) gtk_widget_destroy(i->window);
                   }),
                   self);

  auto window = std::unique_ptr<Window>(new Window(std::move(impl)));
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* menu = build_menu(self, window.get());
  gtk_box_pack_start(GTK_BOX(box), menu, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(self->view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(self->window), box);
  // The sizes are the web view's; the menu bar comes on top of them.
  int menu_height = 0;
  gtk_widget_show_all(box);
  gtk_widget_get_preferred_height(menu, nullptr, &menu_height);
  gtk_window_set_default_size(GTK_WINDOW(self->window), config.window.width,
                              config.window.height + menu_height);
  GdkGeometry geometry{};
  geometry.min_width = config.window.min_width;
  geometry.min_height = config.window.min_height + menu_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(self->window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  context.services = window.get();

  webkit_web_view_load_uri(self->view, config.first_address.c_str());
  gtk_widget_show_all(self->window);
  gtk_widget_grab_focus(GTK_WIDGET(self->view));
  return window;
}

void configure_web_engine() {
  // Our pages are forms, lists and small charts: the interpreter runs them fast enough, and
  // without the JIT tiers the web process is about 10 MB smaller and holds no writable code.
  // A JSC_useJIT already in the environment wins, for profiling.
  g_setenv("JSC_useJIT", "false", FALSE);
}

int Window::run() {
  if (!impl_->window) return impl_->exit_code;
  // A session ending or a terminal closing asks politely: leave as the Quit item does, so
  // the log is flushed and the instance socket removed.
  std::vector<guint> handlers;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    handlers.push_back(g_unix_signal_add(signal, +[](gpointer window) -> gboolean {
      static_cast<Window*>(window)->quit(0);
      return G_SOURCE_CONTINUE;
    }, this));
  impl_->running = true;
  gtk_main();
  for (const guint handler : handlers) g_source_remove(handler);
  impl_->running = false;
  return impl_->exit_code;
}

void Window::present() {
  if (impl_->window) gtk_window_present(GTK_WINDOW(impl_->window));
}

void Window::deliver(std::uint64_t callback, const Json& message) {
  if (!impl_->view) return;
  const std::string script = "window.__QUIBRA_HOST__&&window.__QUIBRA_HOST__.__deliver(" +
                             std::to_string(callback) + "," +
                             message.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
  webkit_web_view_evaluate_javascript(impl_->view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void Window::open_uri(const std::string& uri, std::function<void(Status)> done) {
  auto* pending = new std::function<void(Status)>(std::move(done));
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), nullptr, nullptr,
      +[](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(Status)>> done(
            static_cast<std::function<void(Status)>*>(data));
        GError* raw = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &raw)) return (*done)(ok());
        OwnedError error(raw);
        (*done)(fail(error ? error->message : "cannot open the address"));
      },
      pending);
}

void Window::quit(int code) {
  impl_->exit_code = code;
  if (impl_->window)
    gtk_widget_destroy(impl_->window);
  else if (impl_->running)
    gtk_main_quit();
}

void Window::restart() {
  if (impl_->options.before_restart) impl_->options.before_restart();
  const std::string executable = impl_->options.executable.string();
  gchar* argv[] = {const_cast<gchar*>(executable.c_str()), nullptr};
  GError* raw = nullptr;
  // A session of its own, so nothing that ends this process's group ends the successor.
  const GSpawnChildSetupFunc detach = [](gpointer) { setsid(); };
  if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, detach, nullptr, nullptr, &raw)) {
    OwnedError error(raw);
    impl_->host_log->error("restart failed: {}", error ? error->message : "");
    return quit(1);
  }
  quit(0);
}

std::string Window::shell_version() const {
  return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

}  // namespace quibra::host::platform
