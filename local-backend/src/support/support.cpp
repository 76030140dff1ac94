/*
 * Answers the contact form: a request passes the rate limiter, then parse_message, and only then
 * is it written to the mailbox as a mail with subject and HTML body. Each stage that refuses sends
 * its own status (429, 400 or 503) and ends the request, so the database is not touched for a
 * message that failed a check. The mail builders rely on that order, because the subject is made
 * from a name already known to hold no control characters.
 */
#include "support/support.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "mailbox/mailbox.hpp"

namespace quibra::support {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// True for an empty text as well, so text_member gives "" and "  " the same error.
bool is_blank(std::string_view text) {
  for (char c : text)
    if (!is_space(c)) return false;
  return true;
}

// Characters, not bytes: UTF-8 continuation bytes do not start one.
std::size_t characters(std::string_view text) {
  // In "é", the bytes C3 A9, the first is counted and the second, a continuation byte, is not: one
  // character.
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Bytes are read as unsigned so that UTF-8 bytes from 0x80 up pass; as negative chars they would
// fall under the 0x20 test.
bool has_control(std::string_view text, bool allow_lines) {
  for (unsigned char c : text) {
    if (allow_lines && (c == '\n' || c == '\r' || c == '\t')) continue;
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// One "@" with something on both sides, a dot inside the domain, no spaces: what the form's
// e-mail field lets through, and enough for a reply to have somewhere to go.
bool is_address(std::string_view text) {
  auto at = text.find('@');
  if (at == std::string_view::npos || at == 0 || text.find('@', at + 1) != std::string_view::npos)
    return false;
  // When "@" is the last character, at + 1 equals the size, and substr gives an empty view instead
  // of throwing.
  std::string_view domain = text.substr(at + 1);
  auto dot = domain.find('.');
  if (domain.empty() || dot == 0 || dot == std::string_view::npos || domain.back() == '.')
    return false;
  for (char c : text)
    if (is_space(c)) return false;
  return true;
}

Result<std::string, std::string> text_member(const nlohmann::json& body, const char* name,
                                             std::size_t limit) {
  auto it = body.find(name);
  // The type has to be checked before get_ref, which throws when the value is not a string.
  if (it == body.end() || !it->is_string()) return fail(std::string(name) + " must be text");
  const auto& text = it->get_ref<const std::string&>();
  if (is_blank(text)) return fail(std::string(name) + " is empty");
  if (characters(text) > limit)
    return fail(std::string(name) + " is longer than " + std::to_string(limit) + " characters");
  return text;
}

}  // namespace

RateLimit rate_limit_from_environment() {
  const char* text = std::getenv("QUIBRA_SUPPORT_RATE");
  return (text ? parse_rate_limit(text) : std::nullopt).value_or(RateLimit{});
}

Result<Message, std::string> parse_message(std::string_view body) {
  // The last argument turns exceptions off, so malformed JSON comes back as a discarded value.
  auto json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_object())
    return fail(std::string("the body must be a JSON object"));
  auto name = TRY(text_member(json, "name", kMaxName));
  auto email = TRY(text_member(json, "email", kMaxEmail));
  auto message = TRY(text_member(json, "message", kMaxMessage));
  // No line breaks here, unlike in the message: the name goes into the subject, which has to stay
  // one line.
  if (has_control(name, false)) return fail(std::string("name holds control characters"));
  if (!is_address(email) || has_control(email, false))
    return fail(std::string("email is not an e-mail address"));
  if (has_control(message, true)) return fail(std::string("message holds control characters"));
  return Message{name, email, message};
}

std::string subject_of(const Message& m) {
  return "Support request from " + m.name;
}

// The pre block keeps the line breaks and tabs a message may hold, while long lines still wrap.
std::string html_of(const Message& m) {
  return "<p>From " + http::html_escape(m.name) + " &lt;" + http::html_escape(m.email) +
         "&gt;</p><pre style=\"white-space:pre-wrap\">" + http::html_escape(m.message) + "</pre>";
}

void Desk::add_routes(http::Router& router) {
  // The form sends no key: it is a page any visitor fills in.
  router.add("POST", "/api/support", http::Access::public_page,
             [this](const httplib::Request& req, httplib::Response& res) { receive(req, res); });
  router.limit_body("POST", "/api/support", kMaxBody);
  router.set_error_shape("/api/support", http::ErrorShape::function);
}

void Desk::receive(const httplib::Request& req, httplib::Response& res) {
  // Counted before the checks, so that refused messages cannot be sent without end either.
  if (long long wait = limiter_.take(req.remote_addr)) {
    // A nonzero answer from the limiter is the wait, which Retry-After states in seconds.
    res.set_header("Retry-After", std::to_string(wait));
    return http::send_error(res, http::ErrorShape::function,
                            Error{429, "rate_limited", "too many messages from this address"});
  }
  auto message = parse_message(req.body);
  if (!message)
    return http::send_error(res, http::ErrorShape::function,
                            Error{400, "invalid_message", message.error()});
  auto stored = db::run_as<long long>(
      pool_, db::Caller{"auth_admin", std::nullopt},
      [&](db::Connection& c) -> Result<long long, db::DbError> {
        return mailbox::deliver(c, {support_address_, subject_of(*message), html_of(*message),
                                    "mailto:" + message->email, "", "support", ""});
      });
  if (!stored) {
    // The database's own words go to the log; the visitor gets a fixed text.
    http::log_line("ERROR", "support", "cannot store a message: " + stored.error().message);
    return http::send_error(res, http::ErrorShape::function,
                            Error{503, "mailbox_unavailable", "the mailbox is unavailable"});
  }
  http::send_json(res, 200, nlohmann::json::object());
}

}  // namespace quibra::support
