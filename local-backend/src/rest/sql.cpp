/*
 * Builds the SQL for reads, inserts, updates and deletes as text plus bound parameters. Column
 * names from a request enter the text after a check against the catalog table and quoted by
 * quote_ident; request values go through Builder::bind and appear as $n. Each build function uses
 * one Builder and moves its parameters into the Statement at the end, so the order of bind calls
 * sets the numbering. Writes end in finish_write, which gives them a common result of a count and
 * JSON rows or NULL, while reads return plain rows for rows_to_json. load_catalog supplies the
 * tables and their primary keys.
 */
#include "rest/sql.hpp"

#include <algorithm>
#include <set>

#include "rest/json_rows.hpp"

namespace quibra::rest {
namespace {

constexpr const char* kSchema = "\"public\"";

ApiError unknown_column(const Table& t, const std::string& column) {
  return ApiError{400, "42703", "column " + t.name + "." + column + " does not exist", std::nullopt,
                  std::nullopt};
}

// For names that come from a write's body or its columns parameter; names in select, filters and
// order get unknown_column and PostgreSQL's own code 42703.
ApiError unknown_payload_column(const Table& t, const std::string& column) {
  return ApiError{
      400, "PGRST204",
      "Could not find the '" + column + "' column of '" + t.name + "' in the schema cache",
      std::nullopt, std::nullopt};
}

// Writes a PostgreSQL array literal. Quoting each item keeps commas, braces, blanks, empty strings
// and the word NULL as plain data: the items a,b and x"y give {"a,b","x\"y"}.
std::string array_literal(const std::vector<std::string>& items) {
  std::string out = "{";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += '"';
    for (char c : items[i]) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "}";
}

// Gathers the parameters of one statement while its text is put together. It keeps a reference to
// the table, which must outlive it.
class Builder {
 public:
  explicit Builder(const Table& t) : t_(t) {}

  // Stores the value and returns its placeholder; the first gives $1. The result must go into the
  // text of the same statement, or text and parameters no longer match.
  std::string bind(db::Value v) {
    params_.push_back(std::move(v));
    return "$" + std::to_string(params_.size());
  }

  // The catalog check comes before quoting. column_list, where and order_by get their names
  // through here, so an unknown column stops the build.
  Result<std::string, ApiError> column(const std::string& name, bool payload = false) const {
    if (!t_.has(name))
      return fail(payload ? unknown_payload_column(t_, name) : unknown_column(t_, name));
    return quote_ident(name);
  }

  Result<std::string, ApiError> column_list(const std::vector<std::string>& names,
                                            const std::string& prefix = "") const {
    bool star = names.empty();
    std::string out;
    for (const auto& n : names) {
      if (n == "*") {
        star = true;
        continue;
      }
      auto c = TRY(column(n));
      if (!out.empty()) out += ", ";
      out += prefix + c;
    }
    // With a star the collected names are dropped, so no column comes twice: "*" beside "id" gives
    // just the star. The loop has still looked each name up.
    return star ? prefix + "*" : out;
  }

  // Joins the filters with AND. Without filters it returns an empty string, so the statement then
  // covers every row the caller may reach. Columns are qualified with _t, the alias each statement
  // must give its table; in an update this also tells them apart from those of _b.
  Result<std::string, ApiError> where(const std::vector<Filter>& filters) {
    std::string out;
    for (const auto& f : filters) {
      auto c = TRY(column(f.column));
      std::string col = "_t." + c;
      std::string expr;
      switch (f.op) {
        case Op::eq:
          expr = col + " = " + bind(f.value);
          break;
        case Op::neq:
          expr = col + " <> " + bind(f.value);
          break;
        case Op::gt:
          expr = col + " > " + bind(f.value);
          break;
        case Op::gte:
          expr = col + " >= " + bind(f.value);
          break;
        case Op::lt:
          expr = col + " < " + bind(f.value);
          break;
        case Op::lte:
          expr = col + " <= " + bind(f.value);
          break;
        case Op::like:
        case Op::ilike: {
          // The request's wildcard is *, so "ab*" becomes "ab%". A % or _ already in the value
          // keeps its LIKE meaning.
          std::string pattern = f.value;
          std::replace(pattern.begin(), pattern.end(), '*', '%');
          expr = col + (f.op == Op::like ? " LIKE " : " ILIKE ") + bind(pattern);
          break;
        }
        case Op::is:
          // The value is one of four words checked by the parser, never caller text.
          expr = col + " IS " +
                 (f.value == "null"    ? std::string("NULL")
                  : f.value == "true"  ? std::string("TRUE")
                  : f.value == "false" ? std::string("FALSE")
                                       : std::string("UNKNOWN"));
          break;
        case Op::in:
          // The whole list travels as one array parameter, so the text does not grow with the
          // number of items.
          expr = col + " = ANY(" + bind(array_literal(f.list)) + ")";
          break;
      }
      // The brackets make NOT cover the whole comparison: not.eq.5 gives NOT (_t."a" = $1). Where
      // the column is NULL that is NULL too, so such rows stay out.
      if (f.negated) expr = "NOT (" + expr + ")";
      out += out.empty() ? " WHERE " : " AND ";
      out += expr;
    }
    return out;
  }

  Result<std::string, ApiError> order_by(const std::vector<OrderTerm>& order) const {
    std::string out;
    for (const auto& o : order) {
      auto c = TRY(column(o.column));
      out += out.empty() ? " ORDER BY " : ", ";
      out += "_t." + c + (o.descending ? " DESC" : " ASC");
      // Left unset, PostgreSQL puts NULLs last for ASC and first for DESC.
      if (o.nulls_last) out += *o.nulls_last ? " NULLS LAST" : " NULLS FIRST";
    }
    return out;
  }

  std::string table() const { return std::string(kSchema) + "." + quote_ident(t_.name); }

  // Wraps a data-changing statement so that it answers (count, rows-or-NULL).
  Result<Statement, ApiError> finish_write(const std::string& write, const Query& q,
                                           const Prefer& p) {
    // The write must name its target _t, because RETURNING _t.* feeds _w with the changed rows in
    // full; the outer SELECT then narrows them to the requested columns.
    std::string shape;
    if (p.ret == Prefer::Return::representation) {
      auto cols = TRY(column_list(q.select));
      // json_agg over no rows is NULL, so coalesce turns it into an empty array; a NULL here would
      // read as a write that was not asked for its rows.
      shape = "coalesce(json_agg(_r), '[]')::text FROM (SELECT " + cols + " FROM _w) _r";
    } else {
      shape = "NULL::text FROM _w";
    }
    // count(*) without GROUP BY yields exactly one row even when nothing was written, and the
    // service reads that row without a check.
    std::string sql = "WITH _w AS (" + write + " RETURNING _t.*) SELECT count(*)::bigint, " + shape;
    // The parameters move out here, so nothing may be bound afterwards.
    return Statement{std::move(sql), std::move(params_)};
  }

  std::vector<db::Value>& params() { return params_; }

 private:
  const Table& t_;
  std::vector<db::Value> params_;
};

// The columns a write names: the `columns` parameter when given, else the
// union of the rows' keys in first-seen order.
Result<std::vector<std::string>, ApiError> payload_columns(const Table& t, const Query& q,
                                                           const nlohmann::json& rows) {
  // For [{"a":1},{"a":3,"b":2}] the result is a, b, and the first row then gets NULL for b, not
  // the column's default. When the columns parameter is given, other keys in the body are neither
  // checked nor written.
  std::vector<std::string> cols;
  if (q.columns) {
    cols = *q.columns;
  } else {
    std::set<std::string> seen;
    for (const auto& row : rows)
      for (const auto& [k, v] : row.items())
        if (seen.insert(k).second) cols.push_back(k);
  }
  for (const auto& c : cols)
    if (!t.has(c)) return fail(unknown_payload_column(t, c));
  return cols;
}

ApiError invalid_body(std::string why) {
  return ApiError{400, "PGRST102", "Empty or invalid json", std::move(why), std::nullopt};
}

}  // namespace

// Doubles inner quotes, so a"b becomes "a""b" and the name cannot end early. Case is kept too,
// since PostgreSQL folds unquoted names to lower case.
std::string quote_ident(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

bool Table::has(std::string_view column) const {
  return std::any_of(columns.begin(), columns.end(),
                     [&](const Column& c) { return c.name == column; });
}

// The pointer leads into this catalog and is valid as long as the catalog lives; nullptr means no
// such table.
const Table* Catalog::find(std::string_view name) const {
  auto it = tables.find(name);
  return it == tables.end() ? nullptr : &it->second;
}

// Reads one row per column of the schema's tables and views, leaving out system and dropped
// columns. The last field is the column's position in the primary key, and NULL when it is not
// part of one.
Result<Catalog, db::DbError> load_catalog(db::Connection& conn, const std::string& schema) {
  auto rows = conn.exec(
      "SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod),"
      "       (SELECT array_position(i.indkey::int2[], a.attnum) FROM pg_index i"
      "         WHERE i.indrelid = c.oid AND i.indisprimary)"
      "  FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid"
      " WHERE c.relnamespace = $1::regnamespace AND c.relkind IN ('r','v','m','p','f')"
      "   AND a.attnum > 0 AND NOT a.attisdropped"
      " ORDER BY c.relname, a.attnum",
      {schema});
  if (!rows) return fail(rows.error());
  Catalog cat;
  std::map<std::string, std::map<int, std::string>> keys;
  for (const auto& r : rows->rows) {
    Table& t = cat.tables[*r[0]];
    t.name = *r[0];
    t.columns.push_back(Column{*r[1], *r[2]});
    if (r[3]) keys[*r[0]][std::stoi(*r[3])] = *r[1];
  }
  // The inner map is sorted by position, so a key declared as (b, a) is listed as b, a, whatever
  // the column order in the table.
  for (auto& [name, parts] : keys)
    for (auto& [pos, col] : parts) cat.tables[name].primary_key.push_back(col);
  return cat;
}

Result<Statement, ApiError> build_read(const Table& t, const Query& q) {
  Builder b(t);
  // The named columns, or every column in table order for *; names beside * are still checked.
  auto checked = TRY(b.column_list(q.select));
  std::vector<std::string> names;
  bool star =
      q.select.empty() || std::find(q.select.begin(), q.select.end(), "*") != q.select.end();
  if (star)
    for (const auto& c : t.columns) names.push_back(c.name);
  else
    names = q.select;
  std::string cols;
  for (const auto& n : names) {
    // The search cannot miss: the names come from the table itself or have passed column_list
    // above. That check must stay ahead of this loop, which uses the result without testing it.
    const auto& type = std::find_if(t.columns.begin(), t.columns.end(), [&](const Column& c) {
                         return c.name == n;
                       })->type;
    std::string col = "_t." + quote_ident(n);
    if (!cols.empty()) cols += ", ";
    // Types that rows_to_json cannot write directly are converted by PostgreSQL. The alias keeps
    // the column's name, as the result column would otherwise be called to_json.
    cols += has_plain_json_form(type) ? col : "to_json(" + col + ") AS " + quote_ident(n);
  }
  auto where = TRY(b.where(q.filters));
  auto order = TRY(b.order_by(q.order));
  std::string sql = "SELECT " + cols + " FROM " + b.table() + " AS _t" + where + order;
  // Bound after the filters: with one filter, the limit is $2 and the offset $3.
  if (q.limit) sql += " LIMIT " + b.bind(std::to_string(*q.limit)) + "::bigint";
  if (q.offset) sql += " OFFSET " + b.bind(std::to_string(*q.offset)) + "::bigint";
  return Statement{std::move(sql), std::move(b.params())};
}

Result<Statement, ApiError> build_insert(const Table& t, const Query& q, const Prefer& p,
                                         const nlohmann::json& body) {
  // A single object becomes an array of one, so one row and many take the same path.
  nlohmann::json rows = body.is_array() ? body : nlohmann::json::array({body});
  if (!body.is_object() && !body.is_array())
    return fail(invalid_body("expected an object or an array of objects"));
  // Must run before payload_columns, which takes each element's keys as column names.
  for (const auto& r : rows)
    if (!r.is_object()) return fail(invalid_body("every element must be an object"));
  auto cols = TRY(payload_columns(t, q, rows));

  Builder b(t);
  std::string list;
  for (const auto& c : cols) list += (list.empty() ? "" : ", ") + quote_ident(c);
  // The whole body is one parameter however many rows it holds, and PostgreSQL converts the values
  // to the table's column types.
  std::string src =
      "json_populate_recordset(NULL::" + b.table() + ", " + b.bind(rows.dump()) + "::json)";
  std::string write = "INSERT INTO " + b.table() + " AS _t ";
  // With no columns named, as for [{}], a SELECT without columns inserts one row of defaults per
  // element; an empty array inserts nothing.
  if (cols.empty())
    write += "SELECT FROM " + src;
  else
    write += "(" + list + ") SELECT " + list + " FROM " + src;

  if (p.resolution != Prefer::Resolution::none) {
    // The conflict target is the on_conflict list or, failing that, the primary key. A view
    // without either is refused here, before the database is asked.
    const auto& target = q.on_conflict.empty() ? t.primary_key : q.on_conflict;
    if (target.empty())
      return fail(ApiError{
          400, "42P10",
          "there is no unique or exclusion constraint matching the ON CONFLICT specification",
          std::nullopt, std::nullopt});
    auto conflict = TRY(b.column_list(target));
    // Stays empty for ignore-duplicates, and for a merge that names no column; both then become DO
    // NOTHING. A merge overwrites just the columns sent: id and name give "id" = EXCLUDED."id",
    // "name" = EXCLUDED."name".
    std::string sets;
    if (p.resolution == Prefer::Resolution::merge_duplicates)
      for (const auto& c : cols)
        sets += (sets.empty() ? "" : ", ") + quote_ident(c) + " = EXCLUDED." + quote_ident(c);
    write +=
        " ON CONFLICT (" + conflict + ") DO " + (sets.empty() ? "NOTHING" : "UPDATE SET " + sets);
  }
  return b.finish_write(write, q, p);
}

Result<Statement, ApiError> build_update(const Table& t, const Query& q, const Prefer& p,
                                         const nlohmann::json& body) {
  if (!body.is_object()) return fail(invalid_body("expected an object"));
  auto cols = TRY(payload_columns(t, q, nlohmann::json::array({body})));
  Builder b(t);
  // An UPDATE needs at least one assignment, so an empty object is refused rather than sent as
  // broken SQL.
  if (cols.empty()) return fail(invalid_body("the object names no column"));
  std::string sets;
  for (const auto& c : cols)
    sets += (sets.empty() ? "" : ", ") + quote_ident(c) + " = _b." + quote_ident(c);
  // _b is a single row holding the body's values in the table's types. Nothing joins it to _t, so
  // each row that passes the filters gets the same values. A column listed in the columns
  // parameter but absent from the body is NULL in _b and is set to NULL.
  std::string src =
      "json_populate_record(NULL::" + b.table() + ", " + b.bind(body.dump()) + "::json) AS _b";
  // The body was bound first as $1, so the filters start at $2.
  auto where = TRY(b.where(q.filters));
  return b.finish_write("UPDATE " + b.table() + " AS _t SET " + sets + " FROM " + src + where, q,
                        p);
}

Result<Statement, ApiError> build_delete(const Table& t, const Query& q, const Prefer& p) {
  Builder b(t);
  auto where = TRY(b.where(q.filters));
  return b.finish_write("DELETE FROM " + b.table() + " AS _t" + where, q, p);
}

}  // namespace quibra::rest
