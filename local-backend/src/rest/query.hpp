#pragma once
// The table interface's query string and headers, parsed into a plain model.
// Pure: no database, so every wire form can be unit-tested.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/result.hpp"

namespace quibra::rest {

// The error record every failed table request answers with.
using ApiError = quibra::Error;

ApiError parse_error(std::string message, std::optional<std::string> details = std::nullopt);

enum class Op { eq, neq, gt, gte, lt, lte, like, ilike, is, in };

struct Filter {
  std::string column;
  Op op = Op::eq;
  bool negated = false;
  std::string value;              // for `is`: null, true, false or unknown
  std::vector<std::string> list;  // for `in`
};

struct OrderTerm {
  std::string column;
  bool descending = false;
  std::optional<bool> nulls_last;  // unset: the database's default
  bool operator==(const OrderTerm&) const = default;
};

struct Query {
  std::vector<std::string> select;  // empty means every column; a "*" among names too
  std::vector<Filter> filters;
  std::vector<OrderTerm> order;
  std::vector<std::string> on_conflict;
  std::optional<std::vector<std::string>> columns;
  std::optional<long long> limit;
  std::optional<long long> offset;
};

struct Prefer {
  enum class Return { minimal, representation, headers_only } ret = Return::minimal;
  enum class Resolution { none, merge_duplicates, ignore_duplicates } resolution = Resolution::none;
};

Result<Query, ApiError> parse_query(const std::multimap<std::string, std::string>& params);
Result<std::vector<std::string>, ApiError> parse_select(std::string_view text);
Result<std::vector<OrderTerm>, ApiError> parse_order(std::string_view text);
Result<Filter, ApiError> parse_filter(std::string column, std::string_view text);
Prefer parse_prefer(std::string_view header);

}  // namespace quibra::rest
