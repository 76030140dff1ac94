#pragma once
// PostgreSQL access: a small pool of connections and parameterised statements.
#include <libpq-fe.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace quibra::db {

struct DbError {
  std::string sqlstate;  // empty when the server could not be reached
  std::string message;
  std::optional<std::string> detail;
  std::optional<std::string> hint;
};

using Value = std::optional<std::string>;  // nullopt is SQL NULL
using Row = std::vector<Value>;

struct Rows {
  std::vector<std::string> columns;
  std::vector<Row> rows;
  const Value& at(std::size_t row, std::size_t col) const { return rows.at(row).at(col); }
};

// A result as libpq holds it, for reads too large to copy value by value.
class RawResult {
 public:
  explicit RawResult(PGresult* res) : res_(res, &PQclear) {}
  int rows() const { return PQntuples(res_.get()); }
  int columns() const { return PQnfields(res_.get()); }
  const char* name(int col) const { return PQfname(res_.get(), col); }
  Oid type(int col) const { return PQftype(res_.get(), col); }
  bool is_null(int row, int col) const { return PQgetisnull(res_.get(), row, col); }
  std::string_view text(int row, int col) const {
    return {PQgetvalue(res_.get(), row, col),
            static_cast<std::size_t>(PQgetlength(res_.get(), row, col))};
  }

 private:
  std::unique_ptr<PGresult, decltype(&PQclear)> res_;
};

class Connection {
 public:
  explicit Connection(PGconn* conn) : conn_(conn) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Values are always sent as bound text parameters, never spliced into the SQL.
  // The first statement after the connection is leased is retried once on a fresh
  // connection when the old one turns out dead (the server restarted meanwhile);
  // nothing of the lease can be lost then.
  Result<Rows, DbError> exec(const std::string& sql, const std::vector<Value>& params = {});
  Result<RawResult, DbError> exec_raw(const std::string& sql,
                                      const std::vector<Value>& params = {});
  bool healthy() const;
  // Marks the connection as not to be used again, so that the pool drops it.
  void discard();
  void leased() { first_statement_ = true; }

 private:
  Result<RawResult, DbError> exec_once(const std::string& sql, const std::vector<Value>& params);
  PGconn* conn_;
  bool first_statement_ = false;
  bool discarded_ = false;
};

class Pool;

// Borrowed connection; goes back to the pool when it leaves scope.
class Lease {
 public:
  Lease(Pool& pool, std::unique_ptr<Connection> conn) : pool_(&pool), conn_(std::move(conn)) {}
  Lease(Lease&&) = default;
  ~Lease();
  Connection& operator*() { return *conn_; }
  Connection* operator->() { return conn_.get(); }

 private:
  Pool* pool_;
  std::unique_ptr<Connection> conn_;
};

class Pool {
 public:
  Pool(std::string conninfo, std::size_t size);
  Result<Lease, DbError> acquire();
  void give_back(std::unique_ptr<Connection> conn);

 private:
  std::string conninfo_;
  std::size_t size_;
  std::size_t open_ = 0;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::mutex mu_;
  std::condition_variable cv_;
};

// Ends the transaction `conn` is in. A ROLLBACK that fails leaves the connection in an unknown
// state: it is logged and the connection is closed, so the pool opens a fresh one.
void roll_back(Connection& conn);

// Runs `body` inside BEGIN/COMMIT; any failure (from the body or COMMIT) rolls
// back. `convert` turns a database failure into the caller's own error type.
template <typename T, typename E, typename Body, typename Convert>
Result<T, E> in_transaction(Connection& conn, Body&& body, Convert&& convert) {
  if (auto r = conn.exec("BEGIN"); !r) return fail(convert(r.error()));
  Result<T, E> out = body(conn);
  if (!out) {
    roll_back(conn);
    return out;
  }
  if (auto r = conn.exec("COMMIT"); !r) {
    roll_back(conn);
    return fail(convert(r.error()));
  }
  return out;
}

// Whom a unit of work runs as: a database role and, for a signed-in caller, the token's claims
// (which row rules read through auth.uid()).
struct Caller {
  std::string role;
  std::optional<nlohmann::json> claims;
};

// Sets the role, the claims and ISO dates for the transaction `conn` is in.
Result<Unit, DbError> become(Connection& conn, const Caller& caller);

// One unit of work as `caller`: takes a connection, begins, sets the role and the claims, runs
// `body`, and commits, or rolls back when anything failed.
template <typename T, typename E, typename Body, typename Convert>
Result<T, E> run_as(Pool& pool, const Caller& caller, Body&& body, Convert&& convert) {
  auto lease = pool.acquire();
  if (!lease) return fail(convert(lease.error()));
  return in_transaction<T, E>(
      **lease,
      [&](Connection& c) -> Result<T, E> {
        if (auto set = become(c, caller); !set) return fail(convert(set.error()));
        return body(c);
      },
      convert);
}

template <typename T, typename Body>
Result<T, DbError> run_as(Pool& pool, const Caller& caller, Body&& body) {
  return run_as<T, DbError>(pool, caller, std::forward<Body>(body),
                            [](const DbError& e) { return e; });
}

}  // namespace quibra::db
