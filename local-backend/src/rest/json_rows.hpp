#pragma once
// Turns a read's rows, fetched as text, into the JSON array that PostgreSQL's
// json_agg would build, without making PostgreSQL build it: the gateway does the
// work that json_agg does slowly, value by value, in one pass.
#include <string>
#include <string_view>

#include "db/db.hpp"

namespace quibra::rest {

// Column types written bare or re-shaped; every other type is quoted text, so the
// statement must hand anything else over already converted (to_json, type json).
bool has_plain_json_form(std::string_view sql_type);

void append_json_string(std::string& out, std::string_view text);
void append_json_value(std::string& out, Oid type, std::string_view text);
std::string rows_to_json(const db::RawResult& rows);

}  // namespace quibra::rest
