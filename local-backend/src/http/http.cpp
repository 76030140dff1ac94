#include "http/http.hpp"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include "core/settings.hpp"

namespace quibra::http {
namespace {

constexpr const char* kAllowedHeaders =
    "apikey, authorization, content-type, prefer, accept, accept-profile, content-profile, "
    "x-client-info, x-supabase-api-version, range";
constexpr const char* kExposedHeaders =
    "content-range, content-location, x-supabase-api-version, retry-after";

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

void api_key_error(httplib::Response& res, const char* message, const char* hint) {
  send_json(res, 401, {{"message", message}, {"hint", hint}});
}

bool carries_json(const httplib::Request& req) {
  std::string type = req.get_header_value("Content-Type");
  return type.find("multipart/") == std::string::npos &&
         type.find("application/x-www-form-urlencoded") == std::string::npos;
}

using Clock = std::chrono::steady_clock;

// Where a request whose body is read unparsed keeps its Content-Type.
constexpr const char* kUnparsedType = "X-Quibra-Unparsed-Content-Type";

// A socket stream whose reads end at a deadline for the whole request, however
// the bytes trickle in; httplib's own stream restarts its time-out per read.
class DeadlineStream final : public httplib::Stream {
 public:
  static constexpr std::size_t kBufferBytes = 64 * 1024;

  DeadlineStream(socket_t sock, std::chrono::milliseconds idle_wait)
      : sock_(sock), idle_wait_(idle_wait) {}

  void set_deadline(Clock::time_point deadline) { deadline_ = deadline; }

  bool is_readable() const override { return buffered_ < filled_ || wait_for(POLLIN, idle_wait_); }
  bool is_writable() const override { return wait_for(POLLOUT, idle_wait_); }

  ssize_t read(char* ptr, size_t size) override {
    if (buffered_ == filled_) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
      if (left.count() <= 0 || !wait_for(POLLIN, std::min(left, idle_wait_))) return -1;
      ssize_t n = ::recv(sock_, buffer_.get(), kBufferBytes, 0);
      if (n <= 0) return n;
      buffered_ = 0;
      filled_ = static_cast<std::size_t>(n);
    }
    std::size_t n = std::min(size, filled_ - buffered_);
    std::copy(buffer_.get() + buffered_, buffer_.get() + buffered_ + n, ptr);
    buffered_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    return ::send(sock_, ptr, size, MSG_NOSIGNAL);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    address(true, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    address(false, ip, port);
  }
  socket_t socket() const override { return sock_; }

  // Whether the client has sent anything (or closed) within `wait`, for keep-alive.
  bool request_arrives(std::chrono::milliseconds wait) const {
    return buffered_ < filled_ || wait_for(POLLIN, wait);
  }

 private:
  bool wait_for(short events, std::chrono::milliseconds wait) const {
    pollfd p{sock_, events, 0};
    int r;
    do r = ::poll(&p, 1, static_cast<int>(wait.count()));
    while (r < 0 && errno == EINTR);
    return r > 0;
  }

  void address(bool remote, std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    int r = remote ? getpeername(sock_, reinterpret_cast<sockaddr*>(&addr), &len)
                   : getsockname(sock_, reinterpret_cast<sockaddr*>(&addr), &len);
    char host[NI_MAXHOST], serv[NI_MAXSERV];
    if (r == 0 && getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, serv,
                              sizeof serv, NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
      ip = host;
      port = std::atoi(serv);
    }
  }

  socket_t sock_;
  std::chrono::milliseconds idle_wait_;
  Clock::time_point deadline_ = Clock::now();
  // The library asks for 4 KiB at a time; taking what the socket holds in one call saves
  // a poll and a recv per 4 KiB of an upload.
  std::unique_ptr<char[]> buffer_ = std::make_unique<char[]>(kBufferBytes);
  std::size_t buffered_ = 0, filled_ = 0;
};

}  // namespace

bool nested_deeper_than(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

ServerLimits limits_from_environment() {
  ServerLimits l;
  l.head_deadline =
      std::chrono::milliseconds(env_int("QUIBRA_HTTP_HEADER_DEADLINE_MS", l.head_deadline.count()));
  l.body_deadline =
      std::chrono::milliseconds(env_int("QUIBRA_HTTP_BODY_DEADLINE_MS", l.body_deadline.count()));
  // Workers mostly wait on clients and on the database, so several per core.
  std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  l.workers = static_cast<std::size_t>(
      env_int("QUIBRA_HTTP_WORKERS",
              static_cast<std::int64_t>(std::clamp<std::size_t>(16 * cores, 32, 256))));
  return l;
}

Server::Server(ServerLimits limits) : limits_(limits) {
  new_task_queue = [n = limits_.workers] { return new httplib::ThreadPool(n); };
  set_keep_alive_max_count(100);
}

bool Server::bind(const std::string& host, int port) {
  if (!bind_to_port(host, port)) return false;
  // The packaged library listens with a backlog of 5; Linux takes a second listen()
  // on a listening socket as a new backlog.
  return ::listen(svr_sock_, limits_.backlog) == 0;
}

void Server::set_body_refused(std::function<bool(const httplib::Request&)> refused) {
  body_refused_ = std::move(refused);
}

void Server::set_body_unparsed(std::function<bool(const httplib::Request&)> unparsed) {
  body_unparsed_ = std::move(unparsed);
}

bool Server::process_and_close_socket(socket_t sock) {
  DeadlineStream strm(sock, limits_.idle_wait);
  std::size_t left = keep_alive_max_count_;
  bool first = true;
  while (left > 0 && is_running()) {
    // Between requests the connection may idle for the keep-alive time, checked in
    // short steps so that a stopping server is not held up.
    if (!first) {
      auto idle_until = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
      bool arrived = false;
      while (!arrived && is_running() && Clock::now() < idle_until)
        arrived = strm.request_arrives(std::chrono::milliseconds(200));
      if (!arrived) break;
    }
    first = false;
    strm.set_deadline(Clock::now() + limits_.head_deadline);
    bool closed = false;
    bool refused = false;
    bool ok = process_request(strm, left == 1, closed, [&](httplib::Request& req) {
      strm.set_deadline(Clock::now() + limits_.body_deadline);
      // Byte ranges are for stored files; API answers are always whole.
      if (req.path.rfind("/storage/", 0) != 0) req.ranges.clear();
      // A request with neither length nor chunking has no body (RFC 9112, 6.3);
      // without this the library would wait for the client to close.
      if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding"))
        req.headers.emplace("Content-Length", "0");
      req.headers.erase(kUnparsedType);  // ours alone, never the client's
      if (body_unparsed_ && body_unparsed_(req) && req.has_header("Content-Type")) {
        req.headers.emplace(kUnparsedType, req.get_header_value("Content-Type"));
        req.headers.erase("Content-Type");
      }
      if (body_refused_ && body_refused_(req)) {
        refused = true;
        req.headers.erase("Connection");
        req.headers.emplace("Connection", "close");  // so the answer says so
      }
    });
    if (!ok || closed || refused) break;
    --left;
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return true;
}

void Router::add(std::string method, std::string path, Access access, Handler h) {
  routes_.push_back(
      Route{std::move(method), std::move(path), false, access, std::move(h), nullptr});
}

void Router::add_prefix(std::string method, std::string prefix, Access access, Handler h) {
  routes_.push_back(
      Route{std::move(method), std::move(prefix), true, access, std::move(h), nullptr});
}

void Router::add_reading(std::string method, std::string path, Access access, ReadingHandler h) {
  routes_.push_back(
      Route{std::move(method), std::move(path), false, access, nullptr, std::move(h)});
}

void Router::set_error_shape(std::string prefix, ErrorShape shape, OwnError own) {
  error_areas_.push_back(AreaErrors{std::move(prefix), shape, std::move(own)});
}

void Router::limit_body(std::string_view method, std::string_view path, std::size_t bytes) {
  for (auto& r : routes_)
    if (r.method == method && r.path == path) r.max_body = bytes;
}

int Router::body_refusal(const httplib::Request& req) const {
  // A length that is not a number ("-1" read as the largest one) is refused before anything
  // waits for a body of that length.
  std::string length = req.get_header_value("Content-Length");
  if (req.has_header("Content-Length") && (!all_digits(length) || length.size() > 18)) return 400;
  const Route* route = match(req.method, req.path);
  if (!route || route->max_body == 0) return 0;
  if (req.has_header("Transfer-Encoding")) return 411;
  if (length.empty()) return 0;
  return std::stoull(length) > route->max_body ? 413 : 0;
}

const Route* Router::match(std::string_view method, std::string_view path) const {
  for (const auto& r : routes_) {
    if (r.method != "*" && r.method != method) continue;
    if (r.is_prefix ? path.substr(0, r.path.size()) == r.path : path == r.path) return &r;
  }
  return nullptr;
}

bool Router::knows_path(std::string_view path) const {
  return std::any_of(routes_.begin(), routes_.end(), [&](const Route& r) {
    return r.is_prefix ? path.substr(0, r.path.size()) == r.path : path == r.path;
  });
}

void Router::send_error(httplib::Response& res, std::string_view path, Error error) const {
  for (const auto& area : error_areas_)
    if (path.substr(0, area.prefix.size()) == area.prefix)
      return http::send_error(res, area.shape, area.own ? area.own(std::move(error)) : error);
  http::send_error(res, ErrorShape::plain, error);
}

void send_error(httplib::Response& res, ErrorShape shape, const Error& error) {
  auto optional_text = [](const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
  };
  nlohmann::json body;
  switch (shape) {
    case ErrorShape::plain:
      body = {{"code", error.code}, {"message", error.message}};
      break;
    case ErrorShape::rest:
      body = {{"code", error.code},
              {"message", error.message},
              {"details", optional_text(error.details)},
              {"hint", optional_text(error.hint)}};
      break;
    case ErrorShape::auth:
      body = {{"code", error.status}, {"error_code", error.code}, {"msg", error.message}};
      break;
    case ErrorShape::function:
      body = {{"error", error.message}, {"code", error.code}};
      break;
  }
  if (error.extras.is_object()) body.update(error.extras);
  send_json(res, error.status, body);
}

bool is_allowed_origin(std::string_view origin) {
  if (origin == "app://main") return true;
  for (std::string_view host : {"http://127.0.0.1", "http://localhost"}) {
    if (origin.substr(0, host.size()) != host) continue;
    std::string_view rest = origin.substr(host.size());
    if (rest.empty()) return true;
    if (rest.front() == ':' && all_digits(rest.substr(1))) return true;
  }
  return false;
}

namespace {

using Dispatch =
    std::function<void(const httplib::Request&, httplib::Response&, const BodyReader&)>;

// A body refused from its headers alone, before any of it is read.
void refuse_body(const Router& router, const httplib::Request& req, httplib::Response& res,
                 int status) {
  router.send_error(
      res, req.path,
      status == 400 ? Error{400, "bad_content_length", "The Content-Length header is not a length"}
      : status == 413
          ? Error{413, "payload_too_large", "The body is larger than this address accepts"}
          : Error{411, "length_required", "Send the body with a Content-Length"});
  log_line("INFO", "http", req.method + " " + req.path + " " + std::to_string(status));
}

// Refusals of a body from its declared length, and a client waiting for "100 Continue" learns
// of them before it sends the body.
void install_body_limits(Server& server, const Router& router) {
  server.set_body_refused(
      [&router](const httplib::Request& req) { return router.body_refusal(req) != 0; });
  server.set_expect_100_continue_handler(
      [&router](const httplib::Request& req, httplib::Response& res) {
        int status = router.body_refusal(req);
        if (status == 0) return 100;
        refuse_body(router, req, res, status);
        return status;
      });
}

// CORS headers go on every answer; preflights are answered here, before any route. So are
// bodies over their route's limit: this runs before the body is read.
void install_cors(Server& server, const Router& router) {
  server.set_pre_routing_handler([&router](const httplib::Request& req, httplib::Response& res) {
    std::string origin = req.get_header_value("Origin");
    bool allowed = !origin.empty() && is_allowed_origin(origin);
    if (allowed) {
      res.set_header("Access-Control-Allow-Origin", origin);
      res.set_header("Access-Control-Expose-Headers", kExposedHeaders);
      res.set_header("Vary", "Origin");
    }
    if (req.method != "OPTIONS") {
      if (int status = router.body_refusal(req)) {
        refuse_body(router, req, res, status);
        return httplib::Server::HandlerResponse::Handled;
      }
      return httplib::Server::HandlerResponse::Unhandled;
    }
    if (allowed) {
      res.set_header("Access-Control-Allow-Methods",
                     "GET, HEAD, POST, PATCH, PUT, DELETE, OPTIONS");
      res.set_header("Access-Control-Allow-Headers", kAllowedHeaders);
      res.set_header("Access-Control-Max-Age", "600");
    }
    res.status = 204;
    return httplib::Server::HandlerResponse::Handled;
  });
}

// The refusals every route shares, in order: no route, the key gate, the depth check; a
// failure the route did not answer itself.
void run_route(const Router& router, const std::string& key, const httplib::Request& req,
               httplib::Response& res, const BodyReader& read) {
  const Route* route = router.match(req.method, req.path);
  auto error = [&](int status, std::string code, std::string message) {
    router.send_error(res, req.path, Error{status, std::move(code), std::move(message)});
  };
  if (!route && router.knows_path(req.path))
    return error(405, "method_not_allowed", req.method + " is not supported on " + req.path);
  if (!route) return error(404, "not_found", "no route for " + req.method + " " + req.path);
  if (route->access == Access::api_key && !req.has_header("apikey"))
    return api_key_error(res, "No API key found in request",
                         "No `apikey` request header was found.");
  if (route->access == Access::api_key && req.get_header_value("apikey") != key)
    return api_key_error(res, "Invalid API key", "Double check the publishable API key.");
  if (!req.body.empty() && carries_json(req) && nested_deeper_than(req.body, kMaxJsonDepth))
    return error(400, "bad_json",
                 "The body nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  try {
    if (route->reading)
      route->reading(req, read, res);
    else
      route->handler(req, res);
  } catch (...) {
    // Nothing of the failure reaches the client; the log has it.
    std::string what = "unknown exception";
    try {
      throw;
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    log_line("ERROR", "http", "unexpected failure in " + req.method + " " + req.path + ": " + what);
    error(500, "unexpected_failure", "Internal server error");
  }
}

// Every request that passed the pre-routing checks: its route, then one log line.
Dispatch dispatcher(const Router& router, std::string key) {
  return [&router, key = std::move(key)](const httplib::Request& req, httplib::Response& res,
                                         const BodyReader& read) {
    auto started = std::chrono::steady_clock::now();
    run_route(router, key, req, res, read);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - started)
                  .count();
    // The path only: query strings may carry one-time tokens.
    log_line("INFO", "http",
             req.method + " " + req.path + " " + std::to_string(res.status) + " " +
                 std::to_string(ms) + "ms");
  };
}

// Routes that read the body themselves get it as it arrives; every other request reaches the
// dispatcher after the library has read its body (or found none).
void install_routes(Server& server, const Router& router, const Dispatch& dispatch) {
  server.set_body_unparsed([&router](const httplib::Request& req) {
    const Route* route = router.match(req.method, req.path);
    return route && route->reading;
  });
  auto read_already = [dispatch](const httplib::Request& req, httplib::Response& res) {
    dispatch(req, res, [](const auto&) { return true; });
  };
  auto read_here = [dispatch](const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader& content) {
    bool taken = false;
    BodyReader read = [&](const std::function<bool(const char*, std::size_t)>& sink) {
      if (taken) return false;
      taken = true;
      return content(sink);
    };
    dispatch(req, res, read);
    // What the handler did not read would be taken for the next request on this connection.
    if (!taken) read([](const char*, std::size_t) { return true; });
  };
  for (const Route& r : router.routes()) {
    if (!r.reading) continue;
    std::string pattern;
    for (char c : r.path) {
      if (std::string_view(R"(\^$.|?*+()[]{})").find(c) != std::string_view::npos) pattern += '\\';
      pattern += c;
    }
    if (r.is_prefix) pattern += ".*";
    if (r.method == "POST") server.Post(pattern, read_here);
    if (r.method == "PUT") server.Put(pattern, read_here);
    if (r.method == "PATCH") server.Patch(pattern, read_here);
    if (r.method == "DELETE") server.Delete(pattern, read_here);
  }
  server.Get(".*", read_already);
  server.Post(".*", read_already);
  server.Patch(".*", read_already);
  server.Put(".*", read_already);
  server.Delete(".*", read_already);
}

// Failures the library meets outside any route, answered with the area's error record.
void install_failure_answers(Server& server, const Router& router) {
  // Last resort for anything thrown outside a handler.
  server.set_exception_handler([](const httplib::Request& req, httplib::Response& res,
                                  std::exception_ptr) {
    log_line("ERROR", "http", "unexpected failure in " + req.method + " " + req.path);
    send_error(res, ErrorShape::plain, Error{500, "unexpected_failure", "Internal server error"});
  });
  // The library refuses a Range header it cannot parse before any route runs, with an empty
  // 416.
  server.set_error_handler(httplib::Server::HandlerWithResponse(
      [&router](const httplib::Request& req, httplib::Response& res) {
        if (res.status != 416 || !res.body.empty())
          return httplib::Server::HandlerResponse::Unhandled;
        // Ranges parsed before the bad one would otherwise cut the record itself; the request
        // object is the library's own, not const.
        const_cast<httplib::Request&>(req).ranges.clear();
        router.send_error(
            res, req.path,
            Error{416, "invalid_range", "The Range header is not a valid byte range"});
        return httplib::Server::HandlerResponse::Handled;
      }));
}

}  // namespace

void serve(Server& server, const Router& router, std::string publishable_key) {
  install_body_limits(server, router);
  install_cors(server, router);
  install_routes(server, router, dispatcher(router, std::move(publishable_key)));
  install_failure_answers(server, router);
}

void send_json(httplib::Response& res, int status, const nlohmann::json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json; charset=utf-8");
}

void send_html(httplib::Response& res, int status, const std::string& html) {
  res.status = status;
  // No form-action: browsers apply it to the redirect after the form too, and that redirect
  // goes to the (allow-listed) app or site the user is signing in to.
  res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
  res.set_content(html, "text/html; charset=utf-8");
}

void redirect(httplib::Response& res, const std::string& location) {
  res.status = 303;
  res.set_header("Location", location);
}

std::string html_escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string url_encode(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string bearer_token(const httplib::Request& req) {
  std::string h = req.get_header_value("Authorization");
  if (h.size() > 7 && (h.compare(0, 7, "Bearer ") == 0 || h.compare(0, 7, "bearer ") == 0))
    return h.substr(7);
  return {};
}

std::string body_type(const httplib::Request& req) {
  return req.has_header(kUnparsedType) ? req.get_header_value(kUnparsedType)
                                       : req.get_header_value("Content-Type");
}

}  // namespace quibra::http
