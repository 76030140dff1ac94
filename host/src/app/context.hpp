#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bridge/bridge.hpp"
#include "core/result.hpp"
#include "log/log.hpp"
#include "site/table.hpp"

namespace quibra::host::app {

// What differs between the release, automation and development executables.
struct Variant {
  bool allow_automation = false;
  std::string dev_server;  // views loaded from here instead of the embedded site when set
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

// What the facilities need from the running window; provided by the platform layer.
class Services {
 public:
  virtual ~Services() = default;
  virtual void deliver(std::uint64_t callback, const bridge::Json& message) = 0;
  virtual void open_uri(const std::string& uri, std::function<void(Status)> done) = 0;
  virtual void quit(int code) = 0;
  virtual void restart() = 0;
  virtual std::string shell_version() const = 0;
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

struct Facility {
  std::string name;
  std::function<Status()> setup;  // run when the application is built, in install order
};

// Everything the start-up sequence assembles before the window exists.
struct Context {
  std::shared_ptr<log::Log> log;
  bridge::Registry commands;
  bridge::Events events;
  CurrentUrls urls;
  std::vector<Facility> facilities;
  std::vector<std::string> startup_urls;  // the first start's own URLs
  Services* services = nullptr;           // set once the window exists
  const Startup* startup = nullptr;

  void install(Facility facility) { facilities.push_back(std::move(facility)); }
  void emit(std::string_view event, const bridge::Json& payload);
  // An open request: the event to every page, then the current list replaced.
  void open_request(std::vector<std::string> urls);
};

}  // namespace quibra::host::app
