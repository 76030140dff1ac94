#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

// The framed request a second start hands its URLs over with, and the running instance's
// answer. Every URL travels with its length, so any byte (a line feed too) stays inside it.
namespace quibra::host::handoff {

inline constexpr std::string_view kMagic = "QUIBRA-OPEN/2";
inline constexpr std::size_t kMaxUrls = 64;
inline constexpr std::size_t kMaxRequestBytes = 1 << 20;

// What one start asks of the running instance.
struct Request {
  std::vector<std::string> urls;
  // Only a command-line flag sets this, never a URL: a link must not switch the microphone on.
  bool record = false;
  bool operator==(const Request&) const = default;
};

// Refused when the URLs would not fit the limits, so the start can say so and fail.
Result<std::string> encode_request(const Request& request);

// Reads a request as its bytes arrive.
class RequestReader {
 public:
  enum class State { more, done, refused };
  State feed(std::string_view bytes);
  State state() const { return state_; }
  const Request& request() const { return request_; }
  const std::string& refusal() const { return refusal_; }

 private:
  State refuse(std::string why);
  std::string buffer_;
  std::size_t offset_ = 0;
  bool header_read_ = false;
  std::uint32_t expected_ = 0;
  Request request_;
  std::string refusal_;
  State state_ = State::more;
};

// "ok" or the refusal, framed the same way.
std::string encode_answer(const Status& status);
// Null while incomplete; otherwise the running instance's answer.
std::optional<Status> decode_answer(std::string_view bytes);

}  // namespace quibra::host::handoff
