/*
 * Runs parameterised statements through libpq and shares a bounded set of connections between
 * threads. Pool::acquire lends a connection as a Lease, whose destructor hands it back, and
 * give_back decides whether it is kept or closed. Within a lease, exec and exec_raw both end in
 * exec_once, where a libpq result becomes either a RawResult or a DbError. The pool's lock guards
 * its list and count, not the statements run on a leased connection.
 */
#include "db/db.hpp"

#include <utility>

#include "core/log.hpp"

namespace quibra::db {
namespace {
std::optional<std::string> field(const PGresult* res, int code) {
  const char* v = PQresultErrorField(res, code);
  if (!v) return std::nullopt;
  return std::string(v);
}
}  // namespace

Connection::~Connection() {
  PQfinish(conn_);
}

bool Connection::healthy() const {
  // A connection left inside a transaction must not be handed to the next request.
  return !discarded_ && PQstatus(conn_) == CONNECTION_OK &&
         PQtransactionStatus(conn_) == PQTRANS_IDLE;
}

void Connection::discard() {
  discarded_ = true;
}

void roll_back(Connection& conn) {
  if (auto r = conn.exec("ROLLBACK"); !r) {
    log_line("ERROR", "db", "rollback failed, closing the connection: " + r.error().message);
    conn.discard();
  }
}

// Passing true as the third argument of set_config limits each setting to the current transaction,
// so this must run after BEGIN, and COMMIT or ROLLBACK removes the role and claims before the
// connection serves another caller. Role and claims travel as bound parameters, which a plain SET
// would not accept.
Result<Unit, DbError> become(Connection& conn, const Caller& caller) {
  auto set = caller.claims ? conn.exec(
                                 "SELECT set_config('role', $1, true),"
                                 " set_config('request.jwt.claims', $2, true),"
                                 " set_config('datestyle', 'ISO', true)",
                                 {caller.role, caller.claims->dump()})
                           : conn.exec(
                                 "SELECT set_config('role', $1, true),"
                                 " set_config('datestyle', 'ISO', true)",
                                 {caller.role});
  if (!set) return fail(set.error());
  return Unit{};
}

Result<Rows, DbError> Connection::exec(const std::string& sql, const std::vector<Value>& params) {
  auto res = exec_raw(sql, params);
  if (!res) return fail(res.error());
  Rows out;
  int ncols = res->columns();
  int nrows = res->rows();
  for (int c = 0; c < ncols; ++c) out.columns.emplace_back(res->name(c));
  out.rows.reserve(nrows);
  for (int r = 0; r < nrows; ++r) {
    Row row;
    row.reserve(ncols);
    for (int c = 0; c < ncols; ++c) {
      if (res->is_null(r, c))
        row.emplace_back(std::nullopt);
      else
        row.emplace_back(std::string(res->text(r, c)));
    }
    out.rows.push_back(std::move(row));
  }
  return out;
}

Result<RawResult, DbError> Connection::exec_raw(const std::string& sql,
                                                const std::vector<Value>& params) {
  // libpq takes parameters as C strings: a NUL would silently cut the value.
  for (const auto& p : params)
    if (p && p->find('\0') != std::string::npos)
      return fail(DbError{"22021", "text values cannot contain the character 0x00", std::nullopt,
                          std::nullopt});
  // Taking the flag here allows at most one retry per lease: BEGIN may be repeated on a new
  // session, but a statement after it may not, since the transaction it belonged to is gone.
  bool retry = std::exchange(first_statement_, false);
  auto out = exec_once(sql, params);
  if (!out && retry && PQstatus(conn_) == CONNECTION_BAD) {
    PQreset(conn_);
    if (PQstatus(conn_) == CONNECTION_OK) return exec_once(sql, params);
  }
  return out;
}

Result<RawResult, DbError> Connection::exec_once(const std::string& sql,
                                                 const std::vector<Value>& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  // These pointers borrow from params, which outlives the call below; a null pointer is sent as
  // SQL NULL.
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  PGresult* res = PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr,
                               values.data(), nullptr, nullptr, 0);
  auto status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return RawResult(res);
  // The result is freed on return, so field copies each string out of it first.
  std::unique_ptr<PGresult, decltype(&PQclear)> guard(res, &PQclear);
  DbError e;
  if (res) {
    e.sqlstate = field(res, PG_DIAG_SQLSTATE).value_or("");
    e.message = field(res, PG_DIAG_MESSAGE_PRIMARY).value_or(PQresultErrorMessage(res));
    e.detail = field(res, PG_DIAG_MESSAGE_DETAIL);
    e.hint = field(res, PG_DIAG_MESSAGE_HINT);
  }
  if (e.message.empty()) e.message = PQerrorMessage(conn_);
  return fail(std::move(e));
}

Lease::~Lease() {
  if (conn_) pool_->give_back(std::move(conn_));
}

Pool::Pool(std::string conninfo, std::size_t size) : conninfo_(std::move(conninfo)), size_(size) {}

Result<Lease, DbError> Pool::acquire() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return !idle_.empty() || open_ < size_; });
  if (!idle_.empty()) {
    auto conn = std::move(idle_.back());
    idle_.pop_back();
    conn->leased();
    return Lease(*this, std::move(conn));
  }
  // The place is counted before the lock is released, so other threads cannot open more than size_
  // connections while this one connects, and a slow connect does not hold up give_back.
  ++open_;
  lock.unlock();
  PGconn* raw = PQconnectdb(conninfo_.c_str());
  if (PQstatus(raw) != CONNECTION_OK) {
    DbError e{"", std::string("database unavailable: ") + PQerrorMessage(raw), std::nullopt,
              std::nullopt};
    PQfinish(raw);
    std::lock_guard relock(mu_);
    --open_;
    cv_.notify_one();
    return fail(std::move(e));
  }
  return Lease(*this, std::make_unique<Connection>(raw));
}

// open_ counts leased and idle connections together, so keeping one leaves it unchanged and
// dropping one lowers it. Either way one waiter in acquire can go on.
void Pool::give_back(std::unique_ptr<Connection> conn) {
  std::lock_guard lock(mu_);
  // A broken connection is dropped so the next caller opens a fresh one.
  if (conn->healthy())
    idle_.push_back(std::move(conn));
  else
    --open_;
  cv_.notify_one();
}

}  // namespace quibra::db
