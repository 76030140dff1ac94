// Parsing of the table interface's query strings and the SQL built from them.
#include "rest/query.hpp"

#include <gtest/gtest.h>

#include "rest/sql.hpp"

using namespace quibra::rest;

namespace {

Table expenses() {
  Table t;
  t.name = "expenses";
  for (const char* c :
       {"id", "user_id", "amount", "item", "date", "deleted_at", "due_date", "is_settled"})
    t.columns.push_back(Column{c, "text"});
  t.primary_key = {"id"};
  return t;
}

Query parse(std::multimap<std::string, std::string> params) {
  auto q = parse_query(params);
  EXPECT_TRUE(q.ok()) << (q.ok() ? "" : q.error().message);
  return q.ok() ? *q : Query{};
}

}  // namespace

TEST(Select, ColumnListsAndStar) {
  struct Case {
    std::string text;
    std::vector<std::string> columns;
  } cases[] = {
      {"*", {}},
      {"id,amount", {"id", "amount"}},
      {"id, amount ,item", {"id", "amount", "item"}},
      {"\"id\",\"amount\"", {"id", "amount"}},
      {"id,*", {"id", "*"}},
  };
  for (const auto& c : cases) {
    auto s = parse_select(c.text);
    ASSERT_TRUE(s.ok()) << c.text;
    EXPECT_EQ(*s, c.columns) << c.text;
  }
}

TEST(Select, RefusesAnythingButNames) {
  for (std::string text : {"id;drop table expenses", "count(*)", "id::text", "a:id", "id,",
                           "\"a\"b\"", "id)--", "*,categories(name)", "*,", "*,id)--"}) {
    auto s = parse_select(text);
    ASSERT_FALSE(s.ok()) << text;
    EXPECT_EQ(s.error().code, "PGRST100");
    EXPECT_EQ(s.error().status, 400);
  }
}

TEST(Order, TermsModifiersAndNulls) {
  auto o = parse_order("is_settled.asc,due_date.asc.nullslast,date.desc,item,amount.nullsfirst");
  ASSERT_TRUE(o.ok());
  std::vector<OrderTerm> want = {
      {"is_settled", false, std::nullopt}, {"due_date", false, true}, {"date", true, std::nullopt},
      {"item", false, std::nullopt},       {"amount", false, false},
  };
  EXPECT_EQ(*o, want);
}

TEST(Order, RefusesMalformedTerms) {
  for (std::string text : {"date.sideways", "date.asc.desc", "date.nullslast.asc", "date;drop",
                           "date.asc.nullslast.x", "", "\"date"}) {
    EXPECT_FALSE(parse_order(text).ok()) << text;
  }
}

TEST(Filter, OperatorsAndValues) {
  struct Case {
    std::string column, text;
    Op op;
    bool negated;
    std::string value;
    std::vector<std::string> list;
  } cases[] = {
      {"id", "eq.abc", Op::eq, false, "abc", {}},
      {"note", "eq.a.b.c", Op::eq, false, "a.b.c", {}},
      {"note", "eq.", Op::eq, false, "", {}},
      {"deleted_at", "is.null", Op::is, false, "null", {}},
      {"deleted_at", "is.NULL", Op::is, false, "null", {}},
      {"deleted_at", "not.is.null", Op::is, true, "null", {}},
      {"amount", "gte.10", Op::gte, false, "10", {}},
      {"id", "in.(a,\"b,c\",d)", Op::in, false, "", {"a", "b,c", "d"}},
  };
  for (const auto& c : cases) {
    auto f = parse_filter(c.column, c.text);
    ASSERT_TRUE(f.ok()) << c.text;
    EXPECT_EQ(f->op, c.op) << c.text;
    EXPECT_EQ(f->negated, c.negated) << c.text;
    EXPECT_EQ(f->value, c.value) << c.text;
    EXPECT_EQ(f->list, c.list) << c.text;
  }
}

TEST(Filter, RefusesMalformedFilters) {
  struct Case {
    std::string column, text;
  } cases[] = {
      {"id", "abc"},    {"id", "equals.abc"}, {"deleted_at", "is.nothing"},
      {"id", "in.a,b"}, {"id;--", "eq.1"},    {"id", "not.abc"},
  };
  for (const auto& c : cases) {
    auto f = parse_filter(c.column, c.text);
    ASSERT_FALSE(f.ok()) << c.column << "=" << c.text;
    EXPECT_EQ(f.error().code, "PGRST100");
  }
}

TEST(Prefer, ReturnAndResolution) {
  auto p = parse_prefer("resolution=merge-duplicates, return=representation");
  EXPECT_EQ(p.ret, Prefer::Return::representation);
  EXPECT_EQ(p.resolution, Prefer::Resolution::merge_duplicates);
  auto d = parse_prefer("");
  EXPECT_EQ(d.ret, Prefer::Return::minimal);
  EXPECT_EQ(d.resolution, Prefer::Resolution::none);
}

TEST(Sql, ValuesAreBoundAndIdentifiersQuoted) {
  auto q = parse({{"select", "id,amount"},
                  {"item", "eq.'; drop table expenses; --"},
                  {"deleted_at", "is.null"},
                  {"order", "date.desc,due_date.asc.nullslast"}});
  auto s = build_read(expenses(), q);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->sql.find("drop table"), std::string::npos);
  ASSERT_EQ(s->params.size(), 1u);
  EXPECT_EQ(*s->params[0], "'; drop table expenses; --");
  EXPECT_NE(s->sql.find("_t.\"item\" = $1"), std::string::npos) << s->sql;
  EXPECT_NE(s->sql.find("_t.\"deleted_at\" IS NULL"), std::string::npos);
  EXPECT_NE(s->sql.find("ORDER BY _t.\"date\" DESC, _t.\"due_date\" ASC NULLS LAST"),
            std::string::npos)
      << s->sql;
}

TEST(Sql, UnknownColumnsAreRefusedWhereverTheyAppear) {
  Table t = expenses();
  struct Case {
    std::multimap<std::string, std::string> params;
    std::string code;
  } cases[] = {
      {{{"select", "id,secret"}}, "42703"},
      {{{"secret", "eq.1"}}, "42703"},
      {{{"order", "secret.desc"}}, "42703"},
      {{{"select", "\"id; drop table x; --\""}}, "42703"},
  };
  for (const auto& c : cases) {
    auto s = build_read(t, parse(c.params));
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().code, c.code);
  }
  auto ins = build_insert(t, Query{}, Prefer{}, nlohmann::json{{"id", "1"}, {"secret", 2}});
  ASSERT_FALSE(ins.ok());
  EXPECT_EQ(ins.error().code, "PGRST204");
  Query conflict;
  conflict.on_conflict = {"id", "secret"};
  Prefer merge;
  merge.resolution = Prefer::Resolution::merge_duplicates;
  auto up = build_insert(t, conflict, merge, nlohmann::json::array({{{"id", "1"}}}));
  ASSERT_FALSE(up.ok());
  EXPECT_EQ(up.error().code, "42703");
}

TEST(Sql, QuotingDoublesEmbeddedQuotes) {
  EXPECT_EQ(quote_ident("a\"b"), "\"a\"\"b\"");
}
