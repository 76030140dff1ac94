/*
 * Guards the URL list with a mutex and forwards the ports to the attached shell. Without a shell,
 * deliveries, quit and restart do nothing, while open_uri calls done at once with a failure.
 */
#include "ports/context.hpp"

namespace quibra::host::ports {

void CurrentUrls::replace(std::vector<std::string> urls) {
  std::lock_guard lock(mutex_);
  urls_ = std::move(urls);
}

std::optional<std::vector<std::string>> CurrentUrls::get() const {
  std::lock_guard lock(mutex_);
  return urls_;
}

bridge::Json CurrentUrls::as_json() const {
  try {
    // get returns a copy, so the JSON is built after the lock is released.
    auto urls = get();
    if (!urls) return nullptr;
    return bridge::Json(*urls);
  } catch (...) {
    return nullptr;
  }
}

void Context::deliver(std::uint64_t callback, const bridge::Json& message) {
  if (shell_) shell_->deliver(callback, message);
}

void Context::open_uri(const std::string& uri, std::function<void(Status)> done) {
  if (!shell_) return done(fail("the window is not open"));
  shell_->open_uri(uri, std::move(done));
}

void Context::quit(int code) {
  if (shell_) shell_->quit(code);
}

void Context::restart() {
  if (shell_) shell_->restart();
}

// The startup pointer must be set before this is called.
const Config& Context::config() const {
  return startup->config;
}

std::string Context::shell_version() const {
  return shell_ ? shell_->shell_version() : std::string();
}

}  // namespace quibra::host::ports
