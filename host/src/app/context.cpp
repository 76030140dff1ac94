/*
 * Passes host events and open requests on to the pages. An event becomes one message per matching
 * subscription, handed to the services, and is dropped while no services are set. An open request
 * is logged in redacted form, emitted as an event and then stored for later reads.
 */
#include "app/context.hpp"

#include <spdlog/spdlog.h>

namespace quibra::host::app {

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
    auto urls = get();
    if (!urls) return nullptr;
    return bridge::Json(*urls);
  } catch (...) {
    return nullptr;
  }
}

void Context::emit(std::string_view event, const bridge::Json& payload) {
  if (!services) return;
  for (auto& delivery : events.emit(event, payload))
    services->deliver(delivery.handler, delivery.message);
}

void Context::open_request(std::vector<std::string> urls) {
  std::string shown;
  for (const auto& url : urls) shown += (shown.empty() ? "" : " ") + log::redact_url(url);
  log->module("deep-link")->info("open request: {}", shown);
  emit("deep-link://new-url", bridge::Json(urls));
  // The move comes last because the log line and the event payload still read the list.
  this->urls.replace(std::move(urls));
}

}  // namespace quibra::host::app
