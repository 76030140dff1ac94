#pragma once
// Routing table, CORS, API-key gate and response helpers shared by every area.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace quibra::http {

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

enum class Access { public_page, api_key };

struct Route {
  std::string method;  // "*" matches any
  std::string path;
  bool is_prefix = false;
  Access access = Access::api_key;
  Handler handler;
};

class Router {
 public:
  void add(std::string method, std::string path, Access access, Handler h);
  void add_prefix(std::string method, std::string prefix, Access access, Handler h);
  const Route* match(std::string_view method, std::string_view path) const;

 private:
  std::vector<Route> routes_;
};

// Browsers may call from the desktop host's own scheme and from loopback pages.
bool is_allowed_origin(std::string_view origin);

// Installs the router as the server's only handler, with CORS and the API-key gate.
void serve(httplib::Server& server, const Router& router, std::string publishable_key);

void send_json(httplib::Response& res, int status, const nlohmann::json& body);
void send_html(httplib::Response& res, int status, const std::string& html);
void redirect(httplib::Response& res, const std::string& location);
std::string html_escape(std::string_view text);
std::string url_encode(std::string_view text);
std::string bearer_token(const httplib::Request& req);  // empty when none

void log_line(std::string_view level, std::string_view module, std::string_view message);

}  // namespace quibra::http
