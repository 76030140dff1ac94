/*
 * Keeps request handlers and database steps private behind a single routing entry point. The
 * handlers share httplib's request and response signature. Steps that take a db::Connection work
 * on the connection their caller passes in, so several of them can belong to one transaction.
 * Helpers report failure through a Result carrying AuthError, so the outcome has to be checked
 * before the value is used.
 */
#pragma once
// The authentication service under /auth/v1: provider sign-in (a local page
// standing in for Google and Apple), e-mailed links, PKCE code exchange,
// refresh-token rotation, the current user and sign-out.
#include <optional>
#include <string>

#include "core/error.hpp"
#include "core/settings.hpp"
#include "db/db.hpp"
#include "http/http.hpp"

namespace quibra::auth {

using AuthError = quibra::Error;

class Service {
 public:
  Service(db::Pool& pool, const Settings& settings) : pool_(pool), settings_(settings) {}
  void add_routes(http::Router& router);

 private:
  void authorize(const httplib::Request& req, httplib::Response& res);
  void authorize_decision(const httplib::Request& req, httplib::Response& res);
  void otp(const httplib::Request& req, httplib::Response& res);
  void verify_link(const httplib::Request& req, httplib::Response& res);
  void verify_token(const httplib::Request& req, httplib::Response& res);
  void token(const httplib::Request& req, httplib::Response& res);
  void user(const httplib::Request& req, httplib::Response& res);
  void logout(const httplib::Request& req, httplib::Response& res);

  // Runs `body` in one transaction as the auth service's own database role.
  template <typename T, typename Body>
  Result<T, AuthError> run(Body&& body);

  // The last two arguments default to absent, so a caller with no session id or parent hash to
  // pass on stops after `method`.
  Result<nlohmann::json, AuthError> issue_session(
      db::Connection& c, const std::string& user_id, const std::string& method,
      std::optional<std::string> session_id = std::nullopt,
      std::optional<std::string> parent_hash = std::nullopt);
  Result<std::string, AuthError> find_or_create_user(db::Connection& c, const std::string& email,
                                                     const nlohmann::json& app_meta,
                                                     const nlohmann::json& user_meta, bool create);
  Result<db::Rows, AuthError> spend_one_time_token(db::Connection& c,
                                                   const std::string& token_hash);
  Result<std::string, AuthError> issue_code(db::Connection& c, const std::string& flow_id,
                                            const std::string& user_id);

  struct SignedIn {
    std::string user_id;
    std::string session_id;
  };
  Result<SignedIn, AuthError> current_session(const httplib::Request& req);

  // Both members are references that the service does not own, so the pool and the settings must
  // outlive it.
  db::Pool& pool_;
  const Settings& settings_;
};

}  // namespace quibra::auth
