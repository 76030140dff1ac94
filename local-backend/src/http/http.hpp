#pragma once
// Routing table, CORS, API-key gate and response helpers shared by every area.
#include <httplib.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/log.hpp"

namespace quibra::http {

// Kept so that callers written before logging moved to the core still build.
using quibra::log_line;

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

// Hands the request's body over in pieces as it arrives; false when it could not be read
// (the client stopped, a deadline passed, it is over the server's limit). Once only.
using BodyReader = std::function<bool(const std::function<bool(const char*, std::size_t)>&)>;
// For routes that take the body as it comes instead of the library reading (and, for
// forms, copying part by part) before the handler runs. A body the handler leaves unread
// is read and dropped after it, so the connection stays usable.
using ReadingHandler =
    std::function<void(const httplib::Request&, const BodyReader&, httplib::Response&)>;

enum class Access { public_page, api_key };

struct Route {
  std::string method;  // "*" matches any
  std::string path;
  bool is_prefix = false;
  Access access = Access::api_key;
  Handler handler;
  ReadingHandler reading;    // set instead of handler
  std::size_t max_body = 0;  // bytes; 0: the server's own limit
};

// How an area writes the one error value on the wire.
enum class ErrorShape {
  plain,     // {"code", "message"}
  rest,      // {"code", "message", "details", "hint"}
  auth,      // {"code": <status>, "error_code", "msg"}
  function,  // {"error": <message>, "code"}
};

// The one writer of error answers: the error in `shape`, its extras added as members.
void send_error(httplib::Response& res, ErrorShape shape, const Error& error);

// An area's own record for a failure the dispatcher answers itself (no route, a body nested
// too deeply, a handler that threw), which carries generic codes such as "not_found".
using OwnError = std::function<Error(Error)>;

class Router {
 public:
  void add(std::string method, std::string path, Access access, Handler h);
  void add_prefix(std::string method, std::string prefix, Access access, Handler h);
  void add_reading(std::string method, std::string path, Access access, ReadingHandler h);
  void set_error_shape(std::string prefix, ErrorShape shape, OwnError own = nullptr);
  // A smaller body limit for one route, enforced from the headers before the body is read.
  void limit_body(std::string_view method, std::string_view path, std::size_t bytes);
  // 400 when the declared length is not a number, 413 when the declared body is over its
  // route's limit, 411 when a limited route gets a body without a declared length; 0 otherwise.
  int body_refusal(const httplib::Request& req) const;
  const Route* match(std::string_view method, std::string_view path) const;
  bool knows_path(std::string_view path) const;
  // Answers a failure of the dispatcher in the shape of the area the path belongs to.
  void send_error(httplib::Response& res, std::string_view path, Error error) const;
  const std::vector<Route>& routes() const { return routes_; }

 private:
  std::vector<Route> routes_;
  struct AreaErrors {
    std::string prefix;
    ErrorShape shape;
    OwnError own;
  };
  std::vector<AreaErrors> error_areas_;
};

// JSON bodies nested deeper than this are refused before anything parses or walks them.
constexpr std::size_t kMaxJsonDepth = 32;
// True when brackets outside strings nest deeper than `limit`; no parsing, no recursion.
bool nested_deeper_than(std::string_view json_text, std::size_t limit);

struct ServerLimits {
  std::chrono::milliseconds head_deadline{10000};  // request line and headers, from the first byte
  std::chrono::milliseconds body_deadline{30000};  // the body, from the end of the headers
  std::chrono::milliseconds idle_wait{
      5000};  // one wait for a socket to become readable or writable
  std::size_t workers = 32;
  int backlog = 1024;
};

// cpp-httplib's server with what the packaged library lacks: a listen backlog of
// our choosing, whole-request deadlines (its own time-outs restart with every
// byte, so a client trickling bytes holds a worker for ever) and a sized pool.
class Server : public httplib::Server {
 public:
  explicit Server(ServerLimits limits);
  bool bind(const std::string& host, int port);
  // Requests for which this is true are answered without reading their body, and their
  // connection is closed after the answer, since the unread body still fills it.
  void set_body_refused(std::function<bool(const httplib::Request&)> refused);
  // Requests for which this is true keep their body from the library's form parser: their
  // Content-Type is moved to the header body_type() reads, so it hands the bytes over as sent.
  void set_body_unparsed(std::function<bool(const httplib::Request&)> unparsed);

 private:
  bool process_and_close_socket(socket_t sock) override;
  ServerLimits limits_;
  std::function<bool(const httplib::Request&)> body_refused_;
  std::function<bool(const httplib::Request&)> body_unparsed_;
};

// Deadlines and workers from QUIBRA_HTTP_HEADER_DEADLINE_MS, QUIBRA_HTTP_BODY_DEADLINE_MS
// and QUIBRA_HTTP_WORKERS, else the defaults above with workers sized to the machine.
ServerLimits limits_from_environment();

// Browsers may call from the desktop host's own scheme and from loopback pages.
bool is_allowed_origin(std::string_view origin);

// Installs the router as the server's only handler, with CORS, the API-key gate and the
// routes' body limits.
void serve(Server& server, const Router& router, std::string publishable_key);

void send_json(httplib::Response& res, int status, const nlohmann::json& body);
void send_html(httplib::Response& res, int status, const std::string& html);
void redirect(httplib::Response& res, const std::string& location);
std::string html_escape(std::string_view text);
std::string url_encode(std::string_view text);
std::string bearer_token(const httplib::Request& req);  // empty when none
// The body's media type as the client sent it, also for routes that read their body unparsed.
std::string body_type(const httplib::Request& req);

}  // namespace quibra::http
