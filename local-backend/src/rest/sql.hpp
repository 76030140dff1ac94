#pragma once
// Turns a parsed table request into one SQL statement. Every identifier is checked
// against the schema catalog and quoted; every value becomes a bound parameter.
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/db.hpp"
#include "rest/query.hpp"

namespace quibra::rest {

struct Column {
  std::string name;
  std::string type;
};

struct Table {
  std::string name;
  std::vector<Column> columns;
  std::vector<std::string> primary_key;
  bool has(std::string_view column) const;
};

struct Catalog {
  std::map<std::string, Table, std::less<>> tables;
  const Table* find(std::string_view name) const;
};

// Reads the exposed schema from pg_catalog (readable by any role, unlike
// information_schema, which hides what the gateway's own role cannot touch).
Result<Catalog, db::DbError> load_catalog(db::Connection& conn, const std::string& schema);

// A write answers one row: the number of rows it wrote, and the JSON array of
// those rows (NULL when no representation is wanted). A read answers the rows
// themselves, each column either of a type rows_to_json writes or already json.
struct Statement {
  std::string sql;
  std::vector<db::Value> params;
};

Result<Statement, ApiError> build_read(const Table& t, const Query& q);
Result<Statement, ApiError> build_insert(const Table& t, const Query& q, const Prefer& p,
                                         const nlohmann::json& body);
Result<Statement, ApiError> build_update(const Table& t, const Query& q, const Prefer& p,
                                         const nlohmann::json& body);
Result<Statement, ApiError> build_delete(const Table& t, const Query& q, const Prefer& p);

std::string quote_ident(std::string_view name);

}  // namespace quibra::rest
