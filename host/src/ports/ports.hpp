#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.hpp"
#include "core/result.hpp"

// The few things a facility may ask of the running host, one interface per need, so each
// facility names exactly what it uses and the platform layer provides each in its own way.
namespace quibra::host::ports {

struct Config;

// Messages to the page's callbacks (event handlers, channels).
class Pages {
 public:
  virtual ~Pages() = default;
  virtual void deliver(std::uint64_t callback, const bridge::Json& message) = 0;
};

// The system's default handler for an address (the browser for web addresses).
class Opener {
 public:
  virtual ~Opener() = default;
  virtual void open_uri(const std::string& uri, std::function<void(Status)> done) = 0;
};

// Ending and restarting the application.
class Lifecycle {
 public:
  virtual ~Lifecycle() = default;
  virtual void quit(int code) = 0;
  virtual void restart() = 0;
};

// What the application and its shell report about themselves.
class AppInfo {
 public:
  virtual ~AppInfo() = default;
  virtual const Config& config() const = 0;
  virtual std::string shell_version() const = 0;
};

// Page subscriptions to host events, and sending events to them. Main thread only.
class EventHub {
 public:
  explicit EventHub(Pages& pages) : pages_(pages) {}
  std::uint64_t listen(std::string event, std::uint64_t handler) {
    return events_.listen(std::move(event), handler);
  }
  void unlisten(std::string_view event, std::uint64_t id) { events_.unlisten(event, id); }
  void emit(std::string_view event, const bridge::Json& payload) {
    for (auto& delivery : events_.emit(event, payload))
      pages_.deliver(delivery.handler, delivery.message);
  }
  // The page was replaced: its subscriptions are gone with it.
  void clear() { events_.clear(); }

 private:
  bridge::Events events_;
  Pages& pages_;
};

// A facility's set-up step, run when the application is built, in install order, and its
// tear-down, run once the event loop has ended, in reverse order (work of its own threads
// ends there, before the process does).
struct Facility {
  std::string name;
  std::function<Status()> setup;
  std::function<void()> teardown = nullptr;
};

// How a facility joins the host: its commands and its set-up step.
class Setup {
 public:
  Setup(bridge::Registry& commands, std::vector<Facility>& facilities)
      : commands_(commands), facilities_(facilities) {}
  void command(std::string name, bridge::Handler handler) {
    commands_.add(std::move(name), std::move(handler));
  }
  // Known to the host but never granted.
  void refused_command(std::string name) { commands_.add_known(std::move(name)); }
  void facility(Facility facility) { facilities_.push_back(std::move(facility)); }

 private:
  bridge::Registry& commands_;
  std::vector<Facility>& facilities_;
};

}  // namespace quibra::host::ports
