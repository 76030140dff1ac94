/*
 * Creates the main window, runs its event loop and ends or restarts the process on request.
 * create() sets up the web context and the script bridge first, then the GTK window, the view and
 * the menu, and starts the first load when all handlers are connected. The parts share one Impl,
 * whose address stays fixed because signal handlers keep plain pointers to it. Each way of closing
 * leads to the window's "destroy" handler, which clears the widget pointers and stops the loop;
 * run() then returns the exit code that quit() stored.
 */
#include "platform/window.hpp"

#include <glib-unix.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <csignal>
#include <vector>

#include "platform/window_parts.hpp"

namespace quibra::host::platform {
namespace {

using Impl = Window::Impl;

// Hands the automation session the view already on screen instead of making another.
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

// The mode given to mkdir applies only to folders it creates, so the chmod also narrows one that
// was there before.
bool make_private_folder(const std::filesystem::path& folder) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return false;
  return g_chmod(folder.c_str(), 0700) == 0;
}

}  // namespace

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Destroying the widget runs the "destroy" handler, which writes to the Impl. That works because
// impl_ is freed only after this body has ended.
Window::~Window() {
  if (impl_->window) gtk_widget_destroy(impl_->window);
}

Result<std::unique_ptr<Window>> Window::create(Needs needs, Options options) {
  auto impl = std::make_unique<Impl>(needs, std::move(options));
  // Stays valid when the unique_ptr is moved into the Window below, since the Impl itself does not
  // move.
  Impl* self = impl.get();
  const ports::Config& config = self->config();
  self->host_log = needs.log.module("host");
  self->site_log = needs.log.module("site");
  self->bridge_log = needs.log.module("bridge");

  if (!make_private_folder(self->options.data_dir))
    return fail("cannot create the web storage folder " + self->options.data_dir.string());
  self->data.reset(webkit_website_data_manager_new(
      "base-data-directory", self->options.data_dir.c_str(), "base-cache-directory",
      self->options.cache_dir.c_str(), nullptr));
  self->web.reset(webkit_web_context_new_with_website_data_manager(self->data.get()));
  WebKitWebContext* web = self->web.get();
  // Has to be set before the context starts its first web process.
  webkit_web_context_set_sandbox_enabled(web, TRUE);
  webkit_web_context_set_cache_model(web, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  serve_site(self);
  connect_downloads(self);
  if (config.variant.allow_automation) {
    webkit_web_context_set_automation_allowed(web, TRUE);
    g_signal_connect(web, "automation-started", G_CALLBACK(on_automation_started), self);
  }

  self->content.reset(webkit_user_content_manager_new());
  // Can still fail without cleaning up widgets, as none exist yet.
  if (auto status = connect_bridge(self); !status) return status.error();

  // Mock capture devices come only with automation, and the developer tools only when a dev server
  // is configured.
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-media-stream", TRUE, "enable-mock-capture-devices", config.variant.allow_automation,
      "enable-developer-extras", !config.variant.dev_server.empty(), "hardware-acceleration-policy",
      WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);

  self->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(self->window), config.window.title.c_str());
  gtk_window_set_position(GTK_WINDOW(self->window), GTK_WIN_POS_CENTER);
  // GTK may destroy the window at any time, so the pointers are cleared here and other methods
  // test them for null. The loop is stopped only when it runs: gtk_main_quit() without a running
  // loop is an error.
  g_signal_connect(self->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer d) {
                     auto* i = static_cast<Impl*>(d);
                     i->window = nullptr;
                     i->view = nullptr;
                     if (i->running) gtk_main_quit();
                   }),
                   self);

  // Context, content manager and the automation flag can be given only at construction, hence
  // g_object_new() instead of setters afterwards.
  self->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web,
                                            "user-content-manager", self->content.get(), "settings",
                                            settings, "is-controlled-by-automation",
                                            config.variant.allow_automation, nullptr));
  // The view holds its own reference to the settings, so the local one is given back.
  g_object_unref(settings);
  connect_navigation(self);
  connect_permissions(self);
  // Sent when the page calls window.close(). WebKit leaves the closing to the application.
  g_signal_connect(self->view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer d) {
                     auto* i = static_cast<Impl*>(d);
                     if (i->window) gtk_widget_destroy(i->window);
                   }),
                   self);

  // Made before the menu, because the Quit item keeps a pointer to this Window.
  auto window = std::unique_ptr<Window>(new Window(std::move(impl)));
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* menu = build_menu(self, window.get());
  gtk_box_pack_start(GTK_BOX(box), menu, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(self->view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(self->window), box);
  // The sizes are the web view's; the menu bar comes on top of them.
  int menu_height = 0;
  // A hidden widget reports a preferred height of 0, so the box is shown before the menu is
  // measured. The toplevel itself stays hidden until it has its size. With a configured height of
  // 700 and a menu of 28, the default becomes 728.
  gtk_widget_show_all(box);
  gtk_widget_get_preferred_height(menu, nullptr, &menu_height);
  gtk_window_set_default_size(GTK_WINDOW(self->window), config.window.width,
                              config.window.height + menu_height);
  GdkGeometry geometry{};
  geometry.min_width = config.window.min_width;
  geometry.min_height = config.window.min_height + menu_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(self->window), nullptr, &geometry, GDK_HINT_MIN_SIZE);

  // Comes after the handlers are connected, so the first load already passes through them.
  webkit_web_view_load_uri(self->view, config.first_address.c_str());
  gtk_widget_show_all(self->window);
  gtk_widget_grab_focus(GTK_WIDGET(self->view));
  return window;
}

int Window::run() {
  // With the window already gone, nothing would end the loop, so a quit() before run() returns its
  // code here.
  if (!impl_->window) return impl_->exit_code;
  // A session ending or a terminal closing asks politely: leave as the Quit item does, so
  // the log is flushed and the instance socket removed.
  std::vector<guint> handlers;
  // GLib calls these handlers from the main loop, not inside the signal, so they may use GTK. They
  // stay installed after firing, which keeps their ids valid for the removal after the loop.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    handlers.push_back(g_unix_signal_add(
        signal,
        +[](gpointer window) -> gboolean {
          static_cast<Window*>(window)->quit(0);
          return G_SOURCE_CONTINUE;
        },
        this));
  impl_->running = true;
  gtk_main();
  for (const guint handler : handlers) g_source_remove(handler);
  impl_->running = false;
  return impl_->exit_code;
}

void Window::present() {
  if (impl_->window) gtk_window_present(GTK_WINDOW(impl_->window));
}

// The launch finishes after this call returns, so the callback waits on the heap. The unique_ptr
// frees it on success and failure alike. It must hold a function, as it is called without a check.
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

// The code is stored first, since destroying the window ends the loop and run() returns it. The
// second branch covers a loop still running after its window is gone.
void Window::quit(int code) {
  impl_->exit_code = code;
  if (impl_->window)
    gtk_widget_destroy(impl_->window);
  else if (impl_->running)
    gtk_main_quit();
}

// The successor gets only the program path, none of this process's arguments. When it cannot be
// started, this process still ends, with code 1, as before_restart has already run.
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

void Window::set_menu_texts(const bridge::Json& texts, bool right_to_left) {
  // The qualification is needed: inside the class, the member of the same name hides the free
  // function.
  platform::set_menu_texts(impl_.get(), texts, right_to_left);
}

bridge::Json Window::menu_text(const std::string& item) const {
  return platform::menu_text(impl_.get(), item);
}

std::string Window::shell_version() const {
  // Asks the library loaded at run time, which can be newer than the headers used for the build.
  return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

}  // namespace quibra::host::platform
