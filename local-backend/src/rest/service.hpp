#pragma once
// The table interface under /rest/v1: parses, builds, and runs each request as the caller.
#include <memory>
#include <shared_mutex>

#include "core/limits.hpp"
#include "core/settings.hpp"
#include "db/db.hpp"
#include "http/http.hpp"
#include "rest/sql.hpp"

namespace quibra::rest {

// Test reports one user may ask for: a burst of 5, then one a minute; QUIBRA_WEBHOOK_TEST_RATE
// ("<burst>/<seconds>") changes it.
RateLimit test_report_rate_from_environment();

class Service {
 public:
  Service(db::Pool& pool, const Settings& settings,
          RateLimit test_reports = test_report_rate_from_environment())
      : pool_(pool), settings_(settings), test_reports_(test_reports) {}
  Result<Unit, db::DbError> refresh_catalog();
  void add_routes(http::Router& router);

 private:
  void handle(const httplib::Request& req, httplib::Response& res);
  std::shared_ptr<const Catalog> catalog() const;

  db::Pool& pool_;
  const Settings& settings_;
  // Each test report is a signed POST to an address the user chose.
  RateLimiter test_reports_;
  mutable std::shared_mutex mu_;
  std::shared_ptr<const Catalog> catalog_ = std::make_shared<Catalog>();
};

// How a database failure is reported to the client (status and record).
ApiError from_db_error(const db::DbError& e, bool signed_in);

}  // namespace quibra::rest
