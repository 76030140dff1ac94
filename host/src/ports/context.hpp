#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bridge/bridge.hpp"
#include "core/dispatcher.hpp"
#include "core/result.hpp"
#include "log/log.hpp"
#include "ports/ports.hpp"
#include "site/table.hpp"

namespace quibra::host::ports {

// What differs between the release, automation and development executables.
struct Variant {
  bool allow_automation = false;
  std::string dev_server;  // views loaded from here instead of the embedded site when set
  std::string version;     // a test build's own version instead of the release's when set
};

struct WindowConfig {
  std::string label = "main";
  std::string title;
  int width = 1200, height = 800;
  int min_width = 900, min_height = 620;
};

// Fixed at build time; built once on the start-up thread.
struct Config {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string description;
  std::string scheme;  // deep-link URL scheme
  std::string first_address;
  std::string origin;  // the views' origin
  WindowConfig window;
  std::string backend_url;
  std::string update_endpoint;
  std::string update_public_key;
  Variant variant;
};

// Built on the start-up thread and handed to the main thread.
struct Startup {
  Config config;
  site::Table site;
  bridge::AccessTable access;
};

// What the running window provides; the platform layer implements it.
class Shell : public Pages, public Opener, public Lifecycle {
 public:
  virtual std::string shell_version() const = 0;
  // The menu bar in the views' language: labels by item name, and its direction.
  virtual void set_menu_texts(const bridge::Json& texts, bool right_to_left) = 0;
  // An item's label and the bar's direction as drawn, or null for an unknown item.
  virtual bridge::Json menu_text(const std::string& item) const = 0;
};

// The URLs of the most recent open request; shared with the command handlers.
class CurrentUrls {
 public:
  void replace(std::vector<std::string> urls);
  std::optional<std::vector<std::string>> get() const;
  bridge::Json as_json() const;  // null before any request, never an error

 private:
  mutable std::mutex mutex_;
  std::optional<std::vector<std::string>> urls_;
};

// Everything the start-up sequence assembles. The facilities are installed before the
// window exists, so the ports they are given forward to the shell once it is attached;
// until then a message to the page is dropped and a request to the shell fails.
class Context final : Pages, Opener, Lifecycle, AppInfo {
 public:
  std::shared_ptr<log::Log> log;
  bridge::Registry commands;
  std::vector<Facility> facilities;
  EventHub events{static_cast<Pages&>(*this)};
  CurrentUrls urls;
  std::vector<std::string> startup_urls;  // the first start's own URLs
  bool startup_record = false;            // the first start was asked to record
  Dispatcher main_loop;
  const Startup* startup = nullptr;

  Setup setup() { return Setup(commands, facilities); }
  void attach(Shell* shell) { shell_ = shell; }
  // The menu's texts reach the window once it is open; before that there is no menu to name.
  void set_menu_texts(const bridge::Json& texts, bool right_to_left) {
    if (shell_) shell_->set_menu_texts(texts, right_to_left);
  }
  bridge::Json menu_text(const std::string& item) const {
    return shell_ ? shell_->menu_text(item) : bridge::Json(nullptr);
  }

  Pages& pages() { return *this; }
  Opener& opener() { return *this; }
  Lifecycle& lifecycle() { return *this; }
  const AppInfo& info() const { return *this; }

 private:
  void deliver(std::uint64_t callback, const bridge::Json& message) override;
  void open_uri(const std::string& uri, std::function<void(Status)> done) override;
  void quit(int code) override;
  void restart() override;
  const Config& config() const override;
  std::string shell_version() const override;

  Shell* shell_ = nullptr;
};

}  // namespace quibra::host::ports
