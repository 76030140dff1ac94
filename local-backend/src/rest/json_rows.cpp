/*
 * Turns a PostgreSQL result in text form into a JSON array of objects, appending straight to one
 * string without building a document tree. rows_to_json() prepares the keys and column types once,
 * then passes each non-null cell to append_json_value(), which picks the JSON form by type id.
 * Types without a rule of their own become escaped strings.
 */
#include "rest/json_rows.hpp"

namespace quibra::rest {
namespace {

// Type ids fixed by PostgreSQL (pg_type.dat).
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kJson = 114, kFloat4 = 700,
              kFloat8 = 701, kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700,
              kJsonb = 3802;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// "2026-01-06 10:00:00.5+05" (ISO text output) becomes "2026-01-06T10:00:00.5+05:00".
void append_timestamp(std::string& out, std::string_view text, bool with_zone) {
  if (text.size() < 19 || text[10] != ' ') return append_json_string(out, text);  // infinity, BC
  out += '"';
  out.append(text.substr(0, 10));
  out += 'T';
  std::string_view rest = text.substr(11);
  out.append(rest);
  if (with_zone) {
    // Searching only the part after the date keeps the date's hyphens from being taken for a zone
    // sign. "+05" gains ":00", while "+05:30" already has a colon after its sign and stays as it
    // is.
    auto sign = rest.find_last_of("+-");
    if (sign != std::string_view::npos && rest.find(':', sign) == std::string_view::npos)
      out += ":00";
  }
  out += '"';
}

}  // namespace

bool has_plain_json_form(std::string_view t) {
  for (std::string_view plain : {"text", "uuid", "date", "boolean", "integer", "bigint", "smallint",
                                 "real", "double precision", "json", "jsonb",
                                 "timestamp with time zone", "timestamp without time zone"})
    if (t == plain) return true;
  // Modifiers are accepted, arrays are not: "numeric(10,2)" passes, "numeric(10,2)[]" fails on the
  // bracket.
  for (std::string_view prefix : {"numeric", "character varying", "character("})
    if (t.substr(0, prefix.size()) == prefix && t.find('[') == std::string_view::npos) return true;
  return false;
}

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += hex[(c >> 4) & 15];
          out += hex[c & 15];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void append_json_value(std::string& out, Oid type, std::string_view text) {
  switch (type) {
    case kBool:
      // PostgreSQL writes booleans as "t" and "f" in text form.
      out += text == "t" ? "true" : "false";
      return;
    case kInt2:
    case kInt4:
    case kInt8:
    case kFloat4:
    case kFloat8:
    case kNumeric:
      // NaN and the infinities have no JSON number form and stay strings.
      if (!text.empty() &&
          (is_digit(text[0]) || (text[0] == '-' && text.size() > 1 && is_digit(text[1]))))
        out.append(text);
      else
        append_json_string(out, text);
      return;
    case kJson:
    case kJsonb:
      // The text is already JSON, so quoting it would turn an object into a string.
      out.append(text);
      return;
    case kTimestamp:
      return append_timestamp(out, text, false);
    case kTimestampTz:
      return append_timestamp(out, text, true);
    case kDate:
    default:
      return append_json_string(out, text);
  }
}

std::string rows_to_json(const db::RawResult& rows) {
  int nrows = rows.rows(), ncols = rows.columns();
  std::vector<std::string> keys(ncols);
  std::vector<Oid> types(ncols);
  std::size_t estimate = 2;
  // Each key is escaped once with its colon, ready to be copied into every row.
  for (int c = 0; c < ncols; ++c) {
    append_json_string(keys[c], rows.name(c));
    keys[c] += ':';
    types[c] = rows.type(c);
  }
  // Samples up to 64 rows to guess the output size; the 8 extra bytes per cell leave room for
  // quotes, commas and braces.
  for (int r = 0; r < std::min(nrows, 64); ++r)
    for (int c = 0; c < ncols; ++c) estimate += keys[c].size() + rows.text(r, c).size() + 8;
  std::string out;
  // With 640 rows and an estimate of 6402, this reserves 6402 / 64 * 640 + 6402 = 70402 bytes. It
  // is only a guess; longer rows later on make the string grow as usual.
  out.reserve(nrows > 64 ? estimate / 64 * nrows + estimate : estimate);
  out += '[';
  for (int r = 0; r < nrows; ++r) {
    if (r) out += ',';
    out += '{';
    for (int c = 0; c < ncols; ++c) {
      if (c) out += ',';
      out += keys[c];
      // NULL is tested first so that it does not come out as an empty string.
      if (rows.is_null(r, c))
        out += "null";
      else
        append_json_value(out, types[c], rows.text(r, c));
    }
    out += '}';
  }
  out += ']';
  return out;
}

}  // namespace quibra::rest
