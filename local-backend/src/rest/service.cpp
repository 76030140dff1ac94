/*
 * Answers table requests: handle checks the schema profile, the caller, the table, the query and
 * the body in that order, builds one statement and runs it through db::run_as with the caller's
 * role and claims. A step that fails sends an error record and ends the request. Tables are looked
 * up in a catalog snapshot that refresh_catalog loads and swaps as a whole; before the first
 * refresh it is empty and finds no table. Database failures pass through from_db_error, which
 * picks the HTTP status and decides how much of the message the client sees.
 */
#include "rest/service.hpp"

#include <cstdlib>

#include "auth/caller.hpp"
#include "rest/json_rows.hpp"

namespace quibra::rest {
namespace {

constexpr std::string_view kPrefix = "/rest/v1/";
constexpr const char* kObjectType = "application/vnd.pgrst.object+json";

void send_error(httplib::Response& res, const ApiError& e) {
  http::send_error(res, http::ErrorShape::rest, e);
}

// What a statement yields. count feeds the single-object check and Content-Range; rows is unset
// when a write was not asked for its rows, and the answer then has no body.
struct Outcome {
  long long count = 0;
  std::optional<std::string> rows;  // JSON array text
};

ApiError not_single(long long count) {
  return ApiError{406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
                  "The result contains " + std::to_string(count) + " rows", std::nullopt};
}

// json_agg writes a one-row result as "[" + row + "]"; the row keeps its column order.
std::string only_element(const std::string& array_text) {
  // Searching from both ends finds the outer brackets, so arrays inside the row do no harm:
  // [{"a":[1]}] gives {"a":[1]}.
  auto first = array_text.find('[');
  auto last = array_text.rfind(']');
  if (first == std::string::npos || last == std::string::npos || last <= first) return "null";
  return array_text.substr(first + 1, last - first - 1);
}

}  // namespace

// Falls back to 5 per 60 seconds both when the variable is unset and when parse_rate_limit gets no
// limit from its text.
RateLimit test_report_rate_from_environment() {
  const char* text = std::getenv("QUIBRA_WEBHOOK_TEST_RATE");
  return (text ? parse_rate_limit(text) : std::nullopt)
      .value_or(RateLimit{5, std::chrono::seconds(60)});
}

// Starts from a 500 with the database's own code, message, detail and hint; most branches change
// just the status, and two replace the whole record. The order matters: single codes such as
// 23505, 42501 and 42P01 must be tested before their classes 23 and 42, which would turn them into
// 400.
ApiError from_db_error(const db::DbError& e, bool signed_in) {
  ApiError out{500, e.sqlstate, e.message, e.detail, e.hint};
  const std::string& s = e.sqlstate;
  // PTnnn: a refusal our own functions raise with the HTTP status it stands for.
  auto own_status = [&]() -> int {
    // "PT429" gives 429. A status outside 400 to 499, as in "PT200", gives 0, and the code then
    // ends in the general 500 branch.
    if (s.size() != 5 || s.compare(0, 2, "PT") != 0) return 0;
    int status = 0;
    for (char c : s.substr(2)) {
      if (c < '0' || c > '9') return 0;
      status = status * 10 + (c - '0');
    }
    return status >= 400 && status < 500 ? status : 0;
  };
  if (int status = own_status()) {
    out.status = status;
  } else if (s.empty() || s.rfind("08", 0) == 0 || s.rfind("57P0", 0) == 0) {
    // Class 08 is connection failure, and 57P01 to 57P03 report a server shutting down or not yet
    // accepting connections. An empty code is treated alike, and the database's text is left out
    // of the answer.
    out = ApiError{503, "PGRST000", "Could not reach the database", std::nullopt, std::nullopt};
  } else if (s == "23505" || s == "23503") {
    out.status = 409;
  } else if (s == "42501") {
    // 42501 is a missing privilege. For an anonymous caller, signing in may help, hence 401; a
    // signed-in caller gets 403.
    out.status = signed_in ? 403 : 401;
  } else if (s == "42P01" || s == "42883") {
    out.status = 404;
  } else if (s.rfind("22", 0) == 0 || s.rfind("23", 0) == 0 || s.rfind("42", 0) == 0 ||
             s == "P0001") {
    out.status = 400;
  } else if (s == "25006") {
    // 25006 is a write attempted in a read-only transaction.
    out.status = 405;
  } else {
    // Anything else (resources, limits, internal errors) says how the server is built
    // or configured; the client learns only that it failed.
    out =
        ApiError{500, s, "The database could not complete the request", std::nullopt, std::nullopt};
  }
  // s and e still hold the database's code and text even where out was replaced above, so the log
  // keeps what the client is not told.
  if (out.status >= 500) http::log_line("ERROR", "rest", "database " + s + ": " + e.message);
  return out;
}

// Loads before locking, so requests go on reading the old catalog while the query runs. If the
// load fails, TRY returns early and the old catalog stays in place.
Result<Unit, db::DbError> Service::refresh_catalog() {
  auto conn = TRY(pool_.acquire());
  auto cat = TRY(load_catalog(*conn, "public"));
  std::unique_lock lock(mu_);
  catalog_ = std::make_shared<const Catalog>(std::move(cat));
  return Unit{};
}

// Hands out a shared pointer, so a request keeps its snapshot alive even if a refresh replaces
// catalog_ meanwhile.
std::shared_ptr<const Catalog> Service::catalog() const {
  std::shared_lock lock(mu_);
  return catalog_;
}

void Service::add_routes(http::Router& router) {
  // Gives errors under the prefix this interface's codes. For bad_json the old message moves into
  // the details; codes not named here pass unchanged.
  router.set_error_shape(std::string(kPrefix), http::ErrorShape::rest, [](Error e) {
    if (e.code == "bad_json")
      return ApiError{e.status, "PGRST102", "Empty or invalid json", e.message, std::nullopt};
    if (e.code == "not_found") e.code = "PGRST125";
    if (e.code == "method_not_allowed") e.code = "PGRST117";
    return e;
  });
  // The handlers capture this, so the Service must live as long as the router can call them.
  for (const char* method : {"GET", "POST", "PATCH", "DELETE"})
    router.add_prefix(
        method, std::string(kPrefix), http::Access::api_key,
        [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
}

void Service::handle(const httplib::Request& req, httplib::Response& res) {
  // The routes are registered under kPrefix, so the path is at least that long; all that follows
  // it is taken as the table name.
  std::string name = req.path.substr(kPrefix.size());
  bool is_read = req.method == "GET";

  std::string profile = req.get_header_value(is_read ? "Accept-Profile" : "Content-Profile");
  if (!profile.empty() && profile != "public")
    return send_error(res,
                      ApiError{406, "PGRST106", "The schema must be one of the following: public",
                               std::nullopt, std::nullopt});

  auto caller = auth::identify(req, settings_);
  if (!caller)
    return send_error(
        res, ApiError{401, caller.error() == tokens::JwtError::expired ? "PGRST303" : "PGRST301",
                      tokens::describe(caller.error()), std::nullopt, std::nullopt});

  // cat must stay in scope while table is used, since table points into that snapshot.
  auto cat = catalog();
  const Table* table = cat->find(name);
  if (!table)
    return send_error(res,
                      ApiError{404, "PGRST205",
                               "Could not find the table 'public." + name + "' in the schema cache",
                               std::nullopt, std::nullopt});

  auto query = parse_query(req.params);
  if (!query) return send_error(res, query.error());
  Prefer prefer = parse_prefer(req.get_header_value("Prefer"));

  nlohmann::json body;
  if (req.method == "POST" || req.method == "PATCH") {
    // With exceptions turned off, a malformed or empty body comes back as a discarded value,
    // tested next.
    body = nlohmann::json::parse(req.body, nullptr, false);
    if (body.is_discarded())
      return send_error(
          res, ApiError{400, "PGRST102", "Empty or invalid json", std::nullopt, std::nullopt});
  }

  // The builders check names against the table, so an unknown column is refused before any SQL
  // runs.
  Result<Statement, ApiError> stmt =
      is_read                 ? build_read(*table, *query)
      : req.method == "POST"  ? build_insert(*table, *query, prefer, body)
      : req.method == "PATCH" ? build_update(*table, *query, prefer, body)
                              : build_delete(*table, *query, prefer);
  if (!stmt) return send_error(res, stmt.error());

  // A substring search, so the type is also found with parameters after it or in a list of
  // several.
  bool single = req.get_header_value("Accept").find(kObjectType) != std::string::npos;
  bool signed_in = caller->signed_in();
  bool asks_test_report = req.method == "POST" && name == "webhook_deliveries";
  auto retry_after = [&](long long seconds) {
    res.set_header("Retry-After", std::to_string(seconds));
  };
  // Taken after parsing and building, so a malformed request uses up none of the user's allowance,
  // while one that the database refuses later has already counted. A wait of zero lets the request
  // through.
  if (asks_test_report && signed_in) {
    if (long long wait = test_reports_.take(caller->user_id)) {
      retry_after(wait);
      return send_error(res,
                        ApiError{429, "PT429", "too many test reports; wait before sending another",
                                 "Retry after " + std::to_string(wait) + " seconds", std::nullopt});
    }
  }
  auto to_api = [&](const db::DbError& e) { return from_db_error(e, signed_in); };
  // PostgreSQL's row rules decide what this caller sees; the gateway adds no filter.
  // Reads are turned into JSON here from the ISO text forms of dates and times.
  auto outcome = db::run_as<Outcome, ApiError>(
      pool_, db::Caller{caller->role, caller->claims},
      [&](db::Connection& c) -> Result<Outcome, ApiError> {
        Outcome o;
        if (is_read) {
          auto rows = TRY_AS(c.exec_raw(stmt->sql, stmt->params), to_api);
          o = Outcome{rows.rows(), rows_to_json(rows)};
        } else {
          auto rows = TRY_AS(c.exec(stmt->sql, stmt->params), to_api);
          // Writes answer one row of count and rows, shaped by finish_write, even when they touch
          // nothing; so row 0 exists and its count is not NULL.
          o = Outcome{std::stoll(*rows.at(0, 0)), rows.at(0, 1)};
        }
        // A single-row request that does not match exactly one row changes nothing.
        if (single && o.count != 1) return fail(not_single(o.count));
        return o;
      },
      to_api);
  if (!outcome) {
    // The pending reports' bound: by the time one more is refused, the limit has refilled.
    if (asks_test_report && outcome.error().status == 429)
      retry_after(test_reports_.limit().refill.count());
    return send_error(res, outcome.error());
  }

  const char* type = single ? "application/vnd.pgrst.object+json; charset=utf-8"
                            : "application/json; charset=utf-8";
  if (is_read) {
    res.set_header("Content-Range",
                   outcome->count ? "0-" + std::to_string(outcome->count - 1) + "/*" : "*/*");
  } else {
    res.set_header("Content-Range", "*/" + std::to_string(outcome->count));
  }
  if (outcome->rows) {
    res.status = req.method == "POST" ? 201 : 200;
    // Moved, not copied: a full read can be tens of megabytes.
    res.body = single ? only_element(*outcome->rows) : std::move(*outcome->rows);
    res.set_header("Content-Type", type);
  } else {
    // Without rows to send, a POST still answers 201, and the other writes 204.
    res.status = req.method == "POST" ? 201 : 204;
  }
}

}  // namespace quibra::rest
