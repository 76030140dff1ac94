#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace quibra::host::updater {

struct FetchRequest {
  std::string url;
  std::string accept;
  std::uint64_t max_bytes = 0;  // the body may not be longer; 0: no limit
  bool https_only = false;      // for every hop, redirects too
  std::string trust_file;       // certificates trusted instead of the system's; empty: the system's
  const std::atomic<bool>* cancelled = nullptr;  // stops the transfer once set
};

struct FetchHandlers {
  // Once the status and headers are in; the length is the response's Content-Length.
  std::function<void(long status, std::optional<std::uint64_t> length)> started;
  // Each piece of a successful (2xx) body, in order; false stops the transfer.
  std::function<bool(std::string_view piece)> piece;
};

// GET over http or https (no other protocols, redirects followed; https alone when asked),
// with the updater's own user agent and time-outs. Answers the HTTP status; a body of another
// status is not handed out.
Result<long> fetch(const FetchRequest& request, const FetchHandlers& handlers);

}  // namespace quibra::host::updater
