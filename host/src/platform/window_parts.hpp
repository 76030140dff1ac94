#pragma once

// The window's parts share this state; each part lives in its own file and connects its
// own signals.

#include <spdlog/spdlog.h>
#include <webkit2/webkit2.h>

#include <map>
#include <set>
#include <string>

#include "platform/gobject.hpp"
#include "platform/window.hpp"
#include "policy/frames.hpp"

namespace quibra::host::platform {

struct Window::Impl {
  Window::Needs needs;
  Options options;
  policy::Frames frames;
  std::shared_ptr<spdlog::logger> host_log, site_log, bridge_log;
  Object<WebKitWebsiteDataManager> data;
  Object<WebKitWebContext> web;
  Object<WebKitUserContentManager> content;
  GtkWidget* window = nullptr;
  GtkWidget* menu_bar = nullptr;
  std::map<std::string, GtkWidget*, std::less<>> menu_items;  // by name: "edit", "edit.copy", ...
  WebKitWebView* view = nullptr;
  std::set<std::filesystem::path> downloads;
  int exit_code = 0;
  bool running = false;

  Impl(Window::Needs n, Options o)
      : needs(n), options(std::move(o)), frames(n.startup.config.origin) {}
  const ports::Config& config() const { return needs.startup.config; }
};

// scheme.cpp: the embedded site under app://main.
void serve_site(Window::Impl* impl);
// script_bridge.cpp: the page scripts and the command messages they send.
Status connect_bridge(Window::Impl* impl);
// navigation.cpp: loads, new windows, frames of other origins.
void connect_navigation(Window::Impl* impl);
// downloads.cpp: downloads and device permissions.
void connect_downloads(Window::Impl* impl);
void connect_permissions(Window::Impl* impl);
// menu.cpp: the menu bar with its keys.
GtkWidget* build_menu(Window::Impl* impl, Window* owner);
void set_menu_texts(Window::Impl* impl, const bridge::Json& texts, bool right_to_left);
bridge::Json menu_text(const Window::Impl* impl, const std::string& item);

}  // namespace quibra::host::platform
