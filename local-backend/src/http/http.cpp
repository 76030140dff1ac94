#include "http/http.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace quibra::http {
namespace {

constexpr const char* kAllowedHeaders =
    "apikey, authorization, content-type, prefer, accept, accept-profile, content-profile, "
    "x-client-info, x-supabase-api-version, range";
constexpr const char* kExposedHeaders = "content-range, content-location, x-supabase-api-version";

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

void api_key_error(httplib::Response& res, const char* message, const char* hint) {
  send_json(res, 401, {{"message", message}, {"hint", hint}});
}

}  // namespace

void Router::add(std::string method, std::string path, Access access, Handler h) {
  routes_.push_back(Route{std::move(method), std::move(path), false, access, std::move(h)});
}

void Router::add_prefix(std::string method, std::string prefix, Access access, Handler h) {
  routes_.push_back(Route{std::move(method), std::move(prefix), true, access, std::move(h)});
}

const Route* Router::match(std::string_view method, std::string_view path) const {
  for (const auto& r : routes_) {
    if (r.method != "*" && r.method != method) continue;
    if (r.is_prefix ? path.substr(0, r.path.size()) == r.path : path == r.path) return &r;
  }
  return nullptr;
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

void serve(httplib::Server& server, const Router& router, std::string publishable_key) {
  // CORS headers go on every answer; preflights are answered here, before any route.
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    std::string origin = req.get_header_value("Origin");
    bool allowed = !origin.empty() && is_allowed_origin(origin);
    if (allowed) {
      res.set_header("Access-Control-Allow-Origin", origin);
      res.set_header("Access-Control-Expose-Headers", kExposedHeaders);
      res.set_header("Vary", "Origin");
    }
    if (req.method != "OPTIONS") return httplib::Server::HandlerResponse::Unhandled;
    if (allowed) {
      res.set_header("Access-Control-Allow-Methods", "GET, HEAD, POST, PATCH, PUT, DELETE, OPTIONS");
      res.set_header("Access-Control-Allow-Headers", kAllowedHeaders);
      res.set_header("Access-Control-Max-Age", "600");
    }
    res.status = 204;
    return httplib::Server::HandlerResponse::Handled;
  });

  // Every other request reaches the one dispatcher, after its body has been read.
  auto dispatch = [&router, key = std::move(publishable_key)](const httplib::Request& req, httplib::Response& res) {
    auto started = std::chrono::steady_clock::now();
    const Route* route = router.match(req.method, req.path);
    if (!route) {
      send_json(res, 404, {{"message", "no route for " + req.method + " " + req.path}});
    } else if (route->access == Access::api_key && !req.has_header("apikey")) {
      api_key_error(res, "No API key found in request", "No `apikey` request header was found.");
    } else if (route->access == Access::api_key && req.get_header_value("apikey") != key) {
      api_key_error(res, "Invalid API key", "Double check the publishable API key.");
    } else {
      route->handler(req, res);
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    // The path only: query strings may carry one-time tokens.
    log_line("INFO", "http", req.method + " " + req.path + " " + std::to_string(res.status) + " " +
                                 std::to_string(ms) + "ms");
  };
  server.Get(".*", dispatch);
  server.Post(".*", dispatch);
  server.Patch(".*", dispatch);
  server.Put(".*", dispatch);
  server.Delete(".*", dispatch);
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
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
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

void log_line(std::string_view level, std::string_view module, std::string_view message) {
  static std::mutex mu;
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "[%Y-%m-%d][%H:%M:%S]", &tm);
  std::lock_guard lock(mu);
  std::fprintf(stderr, "%s[%.*s][%.*s] %.*s\n", stamp, static_cast<int>(level.size()), level.data(),
               static_cast<int>(module.size()), module.data(), static_cast<int>(message.size()),
               message.data());
  std::fflush(stderr);
}

}  // namespace quibra::http
