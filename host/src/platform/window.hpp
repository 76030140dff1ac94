#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/result.hpp"
#include "platform/engine.hpp"
#include "ports/context.hpp"

namespace quibra::host::platform {

// The main window with its menu and web view. Its parts: the embedded site's scheme
// handler, the script bridge, navigation, downloads and permissions.
class Window final : public ports::Shell {
 public:
  struct Options {
    std::filesystem::path data_dir;  // persistent web storage
    std::filesystem::path cache_dir;
    std::filesystem::path executable;  // re-executed by restart
    std::function<void()> before_restart;
  };
  // What the window uses of the host.
  struct Needs {
    const ports::Startup& startup;
    const bridge::Registry& commands;
    ports::EventHub& events;
    log::Log& log;
  };

  static Result<std::unique_ptr<Window>> create(Needs needs, Options options);
  ~Window() override;

  // Runs the event loop until the window closes or a command ends the process.
  int run();
  void present();

  void deliver(std::uint64_t callback, const bridge::Json& message) override;
  void open_uri(const std::string& uri, std::function<void(Status)> done) override;
  void quit(int code) override;
  void restart() override;
  std::string shell_version() const override;
  void set_menu_texts(const bridge::Json& texts, bool right_to_left) override;
  bridge::Json menu_text(const std::string& item) const override;

  struct Impl;

 private:
  explicit Window(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quibra::host::platform
