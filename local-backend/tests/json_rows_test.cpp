// The gateway's own JSON for read results must say what json_agg would say.
#include "rest/json_rows.hpp"

#include <gtest/gtest.h>

using namespace quibra::rest;

TEST(JsonValues, EachTypeInTheFormJsonAggGivesIt) {
  struct Case {
    Oid type;
    std::string text, json;
  } cases[] = {
      {16, "t", "true"},
      {16, "f", "false"},
      {23, "-42", "-42"},
      {1700, "0.10050251256281407035", "0.10050251256281407035"},
      {1700, "NaN", "\"NaN\""},
      {701, "-Infinity", "\"-Infinity\""},
      {701, "1e+300", "1e+300"},
      {1082, "2026-01-05", "\"2026-01-05\""},
      {1184, "2026-01-06 10:00:00+00", "\"2026-01-06T10:00:00+00:00\""},
      {1184, "2026-01-06 10:00:00.123456-05", "\"2026-01-06T10:00:00.123456-05:00\""},
      {1184, "2026-01-06 10:00:00+05:30", "\"2026-01-06T10:00:00+05:30\""},
      {1184, "infinity", "\"infinity\""},
      {1114, "2026-01-06 10:00:00.5", "\"2026-01-06T10:00:00.5\""},
      {114, R"(["USD","EUR"])", R"(["USD","EUR"])"},
      {3802, R"({"a": [1, {"b": null}]})", R"({"a": [1, {"b": null}]})"},
      {25, "Caf\xc3\xa9 \"cr\\me\"\n\t\x01", "\"Caf\xc3\xa9 \\\"cr\\\\me\\\"\\n\\t\\u0001\""},
      {2950, "11111111-1111-1111-1111-111111111111", "\"11111111-1111-1111-1111-111111111111\""},
  };
  for (const auto& c : cases) {
    std::string out;
    append_json_value(out, c.type, c.text);
    EXPECT_EQ(out, c.json) << c.type << " " << c.text;
  }
}

TEST(JsonValues, ColumnTypesWithoutAPlainFormAreLeftToTheDatabase) {
  for (std::string t :
       {"text", "numeric(12,2)", "character varying(20)", "timestamp with time zone", "jsonb"})
    EXPECT_TRUE(has_plain_json_form(t)) << t;
  for (std::string t : {"text[]", "numeric[]", "interval", "bytea", "money", "point", "tsvector"})
    EXPECT_FALSE(has_plain_json_form(t)) << t;
}
