#pragma once
// Runs a private local backend (its own PostgreSQL cluster in a temporary folder,
// its own ports) for the whole test binary, and talks to it over HTTP.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/db.hpp"

namespace harness {

// Away from the development instance (54321/54322) and its usual neighbours;
// the tests also use kHttpPort + 2 and + 3. A build may move all four
// (-DQUIBRA_TEST_PORT_BASE=...), e.g. while another run holds these.
#ifndef QUIBRA_TEST_PORT_BASE
#define QUIBRA_TEST_PORT_BASE 54391
#endif
constexpr int kHttpPort = QUIBRA_TEST_PORT_BASE;
constexpr int kPgPort = QUIBRA_TEST_PORT_BASE + 1;
constexpr const char* kKey = "sb_publishable_quibra_local_development";
// S256 challenge of kVerifier (RFC 7636, appendix B).
constexpr const char* kVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
constexpr const char* kChallenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";

const std::string& data_dir();

// Runs backendctl with this run's folder and ports; returns its exit status and output.
int backendctl(const std::string& command, std::string* output = nullptr,
               const std::string& extra_env = "");

struct Reply {
  int status = 0;
  std::string body;
  nlohmann::json json;
  httplib::Headers headers;
  std::string header(const std::string& name) const;
};

// A client that sends what the Quibra client sends: apikey, bearer, profiles.
class Api {
 public:
  explicit Api(std::string bearer = "", int port = kHttpPort)
      : bearer_(std::move(bearer)), port_(port) {}
  Reply get(const std::string& path, httplib::Headers extra = {}) const;
  Reply post(const std::string& path, const std::string& body, httplib::Headers extra = {}) const;
  Reply patch(const std::string& path, const std::string& body, httplib::Headers extra = {}) const;
  Reply put(const std::string& path, const std::string& body, httplib::Headers extra = {}) const;
  Reply del(const std::string& path, httplib::Headers extra = {}) const;
  Reply form(const std::string& path, const std::string& body) const;
  Reply options(const std::string& path, const httplib::Headers& headers) const;
  Reply raw_get(const std::string& path, const httplib::Headers& headers) const;

 private:
  httplib::Headers base(bool write) const;
  std::string bearer_;
  int port_;
};

struct Session {
  std::string access_token;
  std::string refresh_token;
  std::string user_id;
  nlohmann::json record;
};

std::string unique_email(const std::string& tag);
// The whole e-mail link sign-in: otp, mailbox, link, PKCE exchange.
Session sign_in(const std::string& email, int port = kHttpPort);
nlohmann::json mailbox_for(const std::string& email, int port = kHttpPort);
std::string query_param(const std::string& url, const std::string& name);

// Superuser SQL on the test cluster, to age tokens and inspect rows directly.
quibra::db::Rows sql(const std::string& statement,
                     const std::vector<quibra::db::Value>& params = {});

}  // namespace harness
