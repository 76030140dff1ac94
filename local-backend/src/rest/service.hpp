#pragma once
// The table interface under /rest/v1: parses, builds, and runs each request as the caller.
#include <memory>
#include <shared_mutex>

#include "core/settings.hpp"
#include "db/db.hpp"
#include "http/http.hpp"
#include "rest/sql.hpp"

namespace quibra::rest {

class Service {
 public:
  Service(db::Pool& pool, const Settings& settings) : pool_(pool), settings_(settings) {}
  Result<Unit, db::DbError> refresh_catalog();
  void add_routes(http::Router& router);

 private:
  void handle(const httplib::Request& req, httplib::Response& res);
  std::shared_ptr<const Catalog> catalog() const;

  db::Pool& pool_;
  const Settings& settings_;
  mutable std::shared_mutex mu_;
  std::shared_ptr<const Catalog> catalog_ = std::make_shared<Catalog>();
};

// How a database failure is reported to the client (status and record).
ApiError from_db_error(const db::DbError& e, bool signed_in);

}  // namespace quibra::rest
