#pragma once
// The local mailbox: where the service "sends" its e-mails, for people (an HTML
// page) and for tests (a JSON list). Development only; served on loopback.
#include <string>

#include "db/db.hpp"
#include "http/http.hpp"

namespace quibra::mailbox {

struct Message {
  std::string to;
  std::string subject;
  std::string body_html;
  std::string link;        // the address the reader clicks
  std::string token_hash;  // for clients that check the token themselves
  std::string token_type;
  std::string redirect_to;
};

// Stores the message inside the caller's transaction (so a failed sign-in
// request leaves no mail behind) and writes a log line without the link.
Result<long long, db::DbError> deliver(db::Connection& conn, const Message& m);

class Pages {
 public:
  explicit Pages(db::Pool& pool) : pool_(pool) {}
  void add_routes(http::Router& router);

 private:
  void list_json(const httplib::Request& req, httplib::Response& res);
  void list_html(const httplib::Request& req, httplib::Response& res);
  Result<nlohmann::json, db::DbError> read(const std::string& to_filter);

  db::Pool& pool_;
};

}  // namespace quibra::mailbox
