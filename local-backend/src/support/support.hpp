#pragma once
// POST /api/support: the public site's contact form, answered here for development and for the
// desktop app, whose embedded pages have no server of their own. A message that passes the
// checks lands in the local mailbox, addressed to the support address.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/limits.hpp"
#include "core/result.hpp"
#include "db/db.hpp"
#include "http/http.hpp"

namespace quibra::support {

// Longest accepted fields, in characters; the form's own limits are the same.
constexpr std::size_t kMaxName = 200;
constexpr std::size_t kMaxEmail = 320;
constexpr std::size_t kMaxMessage = 5000;

// The largest body the route reads: the longest fields, every character written as a six-byte
// JSON escape, with room to spare. Anything larger is refused from its headers (413).
constexpr std::size_t kMaxBody = 64 * 1024;

// Messages one address may send: a burst of 10, then one more every 6 minutes. A person
// writing to support never notices; a script filling the mailbox is stopped at once.
using RateLimit = quibra::RateLimit;
using Limiter = quibra::RateLimiter;

// QUIBRA_SUPPORT_RATE="<burst>/<seconds per message>", else the defaults above.
RateLimit rate_limit_from_environment();

struct Message {
  std::string name;  // each exactly as the visitor typed it
  std::string email;
  std::string message;
};

// Checks a request body; the error says which member is wrong, never echoing its value.
Result<Message, std::string> parse_message(std::string_view body);

// The mail the support team would get: subject, and an HTML body with every value escaped.
std::string subject_of(const Message& m);
std::string html_of(const Message& m);

class Desk {
 public:
  Desk(db::Pool& pool, std::string support_address, RateLimit limit = rate_limit_from_environment())
      : pool_(pool), support_address_(std::move(support_address)), limiter_(limit) {}
  void add_routes(http::Router& router);

 private:
  void receive(const httplib::Request& req, httplib::Response& res);

  db::Pool& pool_;
  std::string support_address_;
  Limiter limiter_;
};

}  // namespace quibra::support
