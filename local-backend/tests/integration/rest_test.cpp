// The table interface against a real PostgreSQL: wire forms, writes, error
// records, and per-user isolation enforced by the database's row rules.
#include <algorithm>
#include <set>

#include "harness.hpp"

using namespace harness;
using nlohmann::json;

namespace {

// Asks for one bare object instead of an array. Any row count other than one is then answered with
// 406, for reads and updates alike.
const httplib::Headers kObject = {{"Accept", "application/vnd.pgrst.object+json"}};
// Turns a POST into an upsert: a row that meets an existing one on the on_conflict columns updates
// it instead of failing as a duplicate.
const httplib::Headers kMerge = {{"Prefer", "resolution=merge-duplicates"}};

// Keeps the order of the rows, so a comparison also checks sorting. An error record is not an
// array and gives an empty list; a row without an id gives an empty string, which shows up as a
// mismatch.
std::vector<std::string> ids(const json& rows) {
  std::vector<std::string> out;
  if (rows.is_array())
    for (const auto& r : rows) out.push_back(r.value("id", ""));
  return out;
}

// Everything in the user tables, so a test can show that a refused request changed nothing.
std::string fingerprint() {
  // Each row is taken whole as text and sorted by its key, so equal contents give equal hashes.
  // There is no user filter, so a change to anybody's rows shows. Only these four tables are
  // covered: a test that tries to change another one needs it added here.
  auto r =
      sql("SELECT md5(concat_ws('|',"
          " (SELECT string_agg(t::text, ',' ORDER BY id) FROM public.expenses t),"
          " (SELECT string_agg(t::text, ',' ORDER BY user_id, id) FROM public.categories t),"
          " (SELECT string_agg(t::text, ',' ORDER BY user_id, id) FROM public.debts t),"
          " (SELECT string_agg(t::text, ',' ORDER BY user_id) FROM public.settings t)))");
  return r.rows.empty() ? "" : r.rows[0][0].value_or("");
}

// The users and their rows are made once and shared by the tests, which run in the order they are
// written. ReadWireForms expects exact lists of the seeded rows, so it has to stay ahead of the
// tests that add expenses. Later tests rely on e1 still being there.
class Rest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    a_ = new Session(sign_in(unique_email("rest-a")));
    b_ = new Session(sign_in(unique_email("rest-b")));
    Api api(a_->access_token);
    auto expense = [&](const std::string& id, double amount, const std::string& item,
                       const std::string& date) {
      return json{
          {"id", id},     {"user_id", a_->user_id}, {"amount", amount},     {"currency", "MAD"},
          {"item", item}, {"date", date},           {"category_id", "food"}};
    };
    // Dates and amounts sort differently on purpose of the checks: by date, newest first, the
    // order is e2, e4, e1, e3, e5; by amount, lowest first, it is e5, e1, e2, e3, e4. An ignored
    // order parameter cannot pass both.
    for (const auto& row :
         {expense("e1", 10, "Coffee", "2026-01-03"), expense("e2", 20, "Taxi", "2026-01-05"),
          expense("e3", 30, "Groceries", "2026-01-01"), expense("e4", 40, "Old", "2026-01-04"),
          expense("e5", 5, "Café crème", "2025-12-30")}) {
      auto r = api.post("/rest/v1/expenses", row.dump());
      ASSERT_EQ(r.status, 201) << r.body;
    }
    // e4 would come second by date, so a read that loses its deleted_at filter returns one row too
    // many.
    ASSERT_EQ(
        api.patch("/rest/v1/expenses?id=eq.e4", R"({"deleted_at":"2026-01-06T10:00:00.000Z"})")
            .status,
        204);
    // due is a json value, not a string, so that d2 can be given a null date for the nulls first
    // and nulls last cases.
    auto debt = [&](const std::string& id, bool settled, json due) {
      return json{{"id", id},          {"user_id", a_->user_id},       {"amount", 12.5},
                  {"currency", "EUR"}, {"description", "Lunch " + id}, {"is_settled", settled},
                  {"due_date", due}};
    };
    for (const auto& row : {debt("d1", false, "2026-02-01"), debt("d2", false, nullptr),
                            debt("d3", true, "2026-01-15")}) {
      auto r = api.post("/rest/v1/debts", row.dump());
      ASSERT_EQ(r.status, 201) << r.body;
    }
  }
  // Frees only the session objects; the users and their rows stay in the database.
  static void TearDownTestSuite() {
    delete a_;
    delete b_;
  }
  static Session* a_;
  static Session* b_;
};
// Static members need a definition outside the class. Both are null until the suite's set-up has
// signed the users in.
Session* Rest::a_ = nullptr;
Session* Rest::b_ = nullptr;

TEST_F(Rest, ReadWireForms) {
  // single sends the Accept header for one object. A code marks a case that must fail, and its ids
  // then stay empty. The case of two rows matches e2 and e3, with amounts 20 and 30; e4 has 40 but
  // is soft-deleted.
  struct Case {
    std::string name, path;
    bool single;
    int status;
    std::vector<std::string> ids;  // rows expected, in order
    std::string code = "";
  } cases[] = {
      {"all columns, not deleted, newest first",
       "/rest/v1/expenses?select=*&deleted_at=is.null&order=date.desc",
       false,
       200,
       {"e2", "e1", "e3", "e5"}},
      {"column list",
       "/rest/v1/expenses?select=id,amount&deleted_at=is.null&order=amount.asc",
       false,
       200,
       {"e5", "e1", "e2", "e3"}},
      {"eq filter", "/rest/v1/expenses?select=id&item=eq.Taxi", false, 200, {"e2"}},
      {"url-encoded value",
       "/rest/v1/expenses?select=id&item=eq.Caf%C3%A9%20cr%C3%A8me",
       false,
       200,
       {"e5"}},
      {"two filters",
       "/rest/v1/expenses?select=id&category_id=eq.food&deleted_at=is.null&order=date.asc",
       false,
       200,
       {"e5", "e3", "e1", "e2"}},
      {"several orders, nulls last",
       "/rest/v1/debts?select=id&deleted_at=is.null&order=is_settled.asc,due_date.asc.nullslast",
       false,
       200,
       {"d1", "d2", "d3"}},
      {"nulls first",
       "/rest/v1/debts?select=id&order=is_settled.asc,due_date.asc.nullsfirst",
       false,
       200,
       {"d2", "d1", "d3"}},
      {"single row", "/rest/v1/expenses?select=id&id=eq.e1", true, 200, {"e1"}},
      {"single of zero rows", "/rest/v1/expenses?select=id&id=eq.none", true, 406, {}, "PGRST116"},
      {"single of two rows",
       "/rest/v1/expenses?select=id&amount=gte.20&deleted_at=is.null",
       true,
       406,
       {},
       "PGRST116"},
  };
  Api api(a_->access_token);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = api.get(c.path, c.single ? kObject : httplib::Headers{});
    ASSERT_EQ(r.status, c.status) << r.body;
    // The failing cases are taken first because they have no ids: the next branch reads ids[0],
    // which exists only for a single row that was found.
    if (!c.code.empty()) {
      EXPECT_EQ(r.json["code"], c.code);
      EXPECT_EQ(r.json["message"], "JSON object requested, multiple (or no) rows returned");
      EXPECT_TRUE(r.json.contains("details") && r.json.contains("hint"));
    } else if (c.single) {
      ASSERT_TRUE(r.json.is_object()) << r.body;
      EXPECT_EQ(r.json["id"], c.ids[0]);
    } else {
      EXPECT_EQ(ids(r.json), c.ids);
    }
  }
  // A column list answers exactly those columns, numbers as JSON numbers.
  auto listed = api.get("/rest/v1/expenses?select=id,amount&id=eq.e1");
  ASSERT_EQ(listed.json.size(), 1u);
  // Comparing whole objects fails on an extra column as well as on an amount sent as the string
  // \"10\".
  EXPECT_EQ(listed.json[0], (json{{"id", "e1"}, {"amount", 10}}));
  // The message is the same for no rows and for several, so the count in details is what tells
  // them apart.
  auto two = api.get("/rest/v1/expenses?select=id&amount=gte.20&deleted_at=is.null", kObject);
  EXPECT_EQ(two.json["details"], "The result contains 2 rows");
}

// Results are checked in the database rather than trusted from the status, since some requests
// answer success without touching a row. The steps build on each other and leave e1 in place and
// e4 soft-deleted.
TEST_F(Rest, WritesInsertUpdateDeleteUpsert) {
  Api api(a_->access_token);
  // Insert without an id: the database supplies id and the soft-delete default.
  auto added = api.post("/rest/v1/expenses", json{{"user_id", a_->user_id},
                                                  {"amount", 7},
                                                  {"currency", "USD"},
                                                  {"item", "Bread"},
                                                  {"date", "2026-01-07"}}
                                                 .dump());
  ASSERT_EQ(added.status, 201) << added.body;
  // Without a Prefer header asking for the row, a successful insert answers with no body.
  EXPECT_TRUE(added.body.empty());
  auto bread = sql("SELECT id, deleted_at FROM public.expenses WHERE item = 'Bread'");
  // The query has no user filter, so this holds only while no other test stores an item named
  // Bread.
  ASSERT_EQ(bread.rows.size(), 1u);
  // 36 characters is the length of a UUID written as text, with its four hyphens.
  EXPECT_EQ(bread.rows[0][0]->size(), 36u);
  EXPECT_FALSE(bread.rows[0][1]);

  // With return=representation the stored row comes back, defaults included.
  auto debt = api.post(
      "/rest/v1/debts",
      json{{"user_id", a_->user_id}, {"amount", 3}, {"currency", "USD"}, {"description", "Bus"}}
          .dump(),
      {{"Prefer", "return=representation"}});
  ASSERT_EQ(debt.status, 201) << debt.body;
  // The stored row comes back inside an array, even though a single object was sent.
  EXPECT_EQ(debt.json[0]["is_settled"], false);
  EXPECT_EQ(debt.json[0]["deleted_at"], nullptr);
  EXPECT_EQ(debt.json[0]["direction"], "unspecified");

  // Update with filters, as the editors address rows.
  auto changed =
      api.patch("/rest/v1/expenses?id=eq.e1&user_id=eq." + a_->user_id, R"({"note":"with milk"})");
  EXPECT_EQ(changed.status, 204) << changed.body;
  EXPECT_EQ(sql("SELECT note FROM public.expenses WHERE id = 'e1'").rows[0][0], "with milk");

  // Delete: an ordinary category goes; a protected one stays.
  ASSERT_EQ(api.post("/rest/v1/categories",
                     json{{"id", "tmp"}, {"user_id", a_->user_id}, {"name", "Tmp"}}.dump())
                .status,
            201);
  // Deleting either category answers 204; only the query below shows that the protected one was
  // kept. Changing is_protected, by contrast, is refused openly with 403.
  EXPECT_EQ(api.del("/rest/v1/categories?id=eq.tmp").status, 204);
  EXPECT_EQ(api.del("/rest/v1/categories?id=eq.other").status, 204);
  auto left = sql("SELECT id FROM public.categories WHERE user_id = $1 AND id IN ('tmp', 'other')",
                  {a_->user_id});
  ASSERT_EQ(left.rows.size(), 1u);
  EXPECT_EQ(left.rows[0][0], "other");
  // is_protected belongs to the service.
  auto unprotect = api.patch("/rest/v1/categories?id=eq.other", R"({"is_protected":false})");
  EXPECT_EQ(unprotect.status, 403) << unprotect.body;

  // Voice-save upsert: brings the soft-deleted e4 back, adds v1, and is repeatable.
  json rows = json::array({
      {{"id", "e4"},
       {"user_id", a_->user_id},
       {"amount", 41},
       {"currency", "MAD"},
       {"item", "Old"},
       {"date", "2026-01-04"},
       {"deleted_at", nullptr}},
      {{"id", "v1"},
       {"user_id", a_->user_id},
       {"amount", 9},
       {"currency", "MAD"},
       {"item", "Juice"},
       {"date", "2026-01-08"},
       {"deleted_at", nullptr},
       {"raw_transcript", "juice nine dirhams"}},
  });
  // columns names the fields to write, each in encoded double quotes. It lists raw_transcript,
  // which only the v1 row carries, so for e4 that column is written as null instead of being left
  // alone.
  std::string upsert =
      "/rest/v1/expenses?on_conflict=id&columns=%22id%22,%22user_id%22,%22amount%22,%22currency%22,"
      "%22item%22,%22date%22,%22deleted_at%22,%22raw_transcript%22";
  // The second pass sends the same rows again and must answer 201 too, where a plain insert would
  // fail with a duplicate key.
  for (int i = 0; i < 2; ++i) {
    auto r = api.post(upsert, rows.dump(), kMerge);
    ASSERT_EQ(r.status, 201) << r.body;
  }
  auto restored =
      sql("SELECT id, amount::text, deleted_at IS NULL, raw_transcript FROM public.expenses"
          " WHERE id IN ('e4', 'v1') ORDER BY id");
  // Exactly two rows after two passes: e4 was updated in place, with its amount going from 40 to
  // 41, and v1 was added once.
  ASSERT_EQ(restored.rows.size(), 2u);
  EXPECT_EQ(restored.rows[0][1], "41");
  EXPECT_EQ(restored.rows[0][2], "t");
  EXPECT_FALSE(restored.rows[0][3]);  // a column the row did not carry is written as null
  EXPECT_EQ(restored.rows[1][3], "juice nine dirhams");
  // Soft-deletes e4 again, so that the upsert does not leave it among the live expenses.
  ASSERT_EQ(api.patch("/rest/v1/expenses?id=eq.e4", R"({"deleted_at":"2026-01-06T10:00:00.000Z"})")
                .status,
            204);

  // Debts and recurring payments are keyed by (id, user_id).
  json voice_debt = json::array({{{"id", "voice-debt-1"},
                                  {"user_id", a_->user_id},
                                  {"amount", 15},
                                  {"currency", "EUR"},
                                  {"description", "Dinner"},
                                  {"direction", "unspecified"},
                                  {"deleted_at", nullptr}}});
  // The conflict target has to name both columns of the key. The count below is one only if the
  // second pass updated the row made by the first.
  for (int i = 0; i < 2; ++i) {
    auto r = api.post(
        "/rest/v1/debts?on_conflict=id,user_id&columns=%22id%22,%22user_id%22,%22amount%22,"
        "%22currency%22,%22description%22,%22direction%22,%22deleted_at%22",
        voice_debt.dump(), kMerge);
    ASSERT_EQ(r.status, 201) << r.body;
  }
  EXPECT_EQ(sql("SELECT count(*) FROM public.debts WHERE id = 'voice-debt-1'").rows[0][0], "1");
  json recurring = json::array({{{"id", "voice-recurring-1"},
                                 {"user_id", a_->user_id},
                                 {"amount", 99},
                                 {"currency", "MAD"},
                                 {"item", "Internet"},
                                 {"category_id", "housing"},
                                 {"wallet_id", "personal"},
                                 {"frequency", "monthly"},
                                 {"day_of_month", 5},
                                 {"next_due_date", "2026-02-05"}}});
  // No columns parameter here, so the fields come from the body. is_active is not among them and
  // is expected to be true by default.
  auto rec =
      api.post("/rest/v1/recurring_expenses?on_conflict=id,user_id", recurring.dump(), kMerge);
  ASSERT_EQ(rec.status, 201) << rec.body;
  EXPECT_EQ(sql("SELECT is_active FROM public.recurring_expenses WHERE id = 'voice-recurring-1'")
                .rows[0][0],
            "t");

  // A single-row update that matches nothing is refused and changes nothing.
  auto none = api.patch("/rest/v1/expenses?id=eq.missing", R"({"note":"x"})", kObject);
  // The object form turns zero matched rows into a refusal; without that header an update that
  // matches nothing answers 204.
  EXPECT_EQ(none.status, 406);
}

TEST_F(Rest, RefusedRequestsAnswerErrorRecordsAndChangeNothing) {
  Api api(a_->access_token);
  // A body that would be stored if sent on its own, so the cases that use it are refused for their
  // path or for the other row beside it.
  const std::string valid =
      json{{"user_id", a_->user_id}, {"amount", 1}, {"currency", "USD"}, {"item", "x"}}.dump();
  // The PGRST codes come from the interface, the five-character ones are PostgreSQL's error codes.
  // A quoted statement in select gives 42703, because everything between the quotes is read as one
  // column name. In the case of two rows the second has amount 0; the whole request must fail, so
  // the good first row may not remain either.
  struct Case {
    std::string name, method, path, body;
    int status;
    std::string code;
    httplib::Headers headers = {};
  } cases[] = {
      {"unknown table", "GET", "/rest/v1/secrets?select=*", "", 404, "PGRST205"},
      {"unknown column in select", "GET", "/rest/v1/expenses?select=id,secret", "", 400, "42703"},
      {"unknown filter column", "GET", "/rest/v1/expenses?secret=eq.1", "", 400, "42703"},
      {"unknown order column", "GET", "/rest/v1/expenses?order=secret.desc", "", 400, "42703"},
      {"filter without operator", "GET", "/rest/v1/expenses?id=e1", "", 400, "PGRST100"},
      {"unknown operator", "GET", "/rest/v1/expenses?id=equals.e1", "", 400, "PGRST100"},
      {"bad order direction", "GET", "/rest/v1/expenses?order=date.sideways", "", 400, "PGRST100"},
      {"statement in select", "GET", "/rest/v1/expenses?select=id;delete%20from%20expenses", "",
       400, "PGRST100"},
      {"quoted statement in select", "GET",
       "/rest/v1/expenses?select=%22id;%20delete%20from%20expenses%22", "", 400, "42703"},
      {"statement in order", "GET", "/rest/v1/expenses?order=date;drop%20table%20expenses", "", 400,
       "PGRST100"},
      {"statement after is", "GET", "/rest/v1/expenses?deleted_at=is.null;delete%20from%20expenses",
       "", 400, "PGRST100"},
      {"statement in on_conflict", "POST",
       "/rest/v1/expenses?on_conflict=id);delete%20from%20expenses;--", valid, 400, "PGRST100",
       kMerge},
      {"unknown on_conflict column", "POST", "/rest/v1/expenses?on_conflict=secret", valid, 400,
       "42703", kMerge},
      {"on_conflict without unique key", "POST", "/rest/v1/expenses?on_conflict=item", valid, 400,
       "42P10", kMerge},
      {"bad json", "POST", "/rest/v1/expenses", "{\"amount\": 1,", 400, "PGRST102"},
      {"scalar body", "POST", "/rest/v1/expenses", "42", 400, "PGRST102"},
      {"unknown body column", "POST", "/rest/v1/expenses",
       json{{"user_id", a_->user_id},
            {"amount", 1},
            {"currency", "USD"},
            {"item", "x"},
            {"secret", 1}}
           .dump(),
       400, "PGRST204"},
      {"check violation", "POST", "/rest/v1/expenses",
       json{{"user_id", a_->user_id}, {"amount", -5}, {"currency", "USD"}, {"item", "x"}}.dump(),
       400, "23514"},
      {"missing required column", "POST", "/rest/v1/expenses",
       json{{"user_id", a_->user_id}, {"amount", 5}, {"currency", "USD"}}.dump(), 400, "23502"},
      {"duplicate key", "POST", "/rest/v1/expenses",
       json{{"id", "e1"},
            {"user_id", a_->user_id},
            {"amount", 5},
            {"currency", "USD"},
            {"item", "x"}}
           .dump(),
       409, "23505"},
      {"one bad row of two", "POST", "/rest/v1/expenses",
       json::array({json::parse(valid),
                    {{"user_id", a_->user_id}, {"amount", 0}, {"currency", "USD"}, {"item", "x"}}})
           .dump(),
       400, "23514"},
      {"wrong value type", "PATCH", "/rest/v1/expenses?id=eq.e1", R"({"amount":"abc"})", 400,
       "22P02"},
      {"array body for update", "PATCH", "/rest/v1/expenses?id=eq.e1", R"([{"amount":1}])", 400,
       "PGRST102"},
      {"other schema",
       "GET",
       "/rest/v1/expenses",
       "",
       406,
       "PGRST106",
       {{"Accept-Profile", "auth"}}},
      {"system table", "GET", "/rest/v1/pg_authid", "", 404, "PGRST205"},
  };
  // Taken after the seeding and earlier tests, so only the requests below can make it differ.
  std::string before = fingerprint();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Any method other than GET and POST is sent as PATCH, so a case with DELETE would need its
    // own branch here.
    Reply r = c.method == "GET"    ? api.get(c.path, c.headers)
              : c.method == "POST" ? api.post(c.path, c.body, c.headers)
                                   : api.patch(c.path, c.body, c.headers);
    EXPECT_EQ(r.status, c.status) << r.body;
    ASSERT_TRUE(r.json.is_object()) << r.body;
    EXPECT_EQ(r.json["code"], c.code) << r.body;
    // Clients can read all four fields without checking for them first: details and hint must be
    // present even when they hold null.
    for (const char* field : {"code", "message", "details", "hint"})
      EXPECT_TRUE(r.json.contains(field)) << field;
  }
  // A quote in a filter value is only a value: it matches nothing and runs nothing.
  auto quoted = api.get("/rest/v1/expenses?id=eq.e1%27;delete%20from%20expenses;--");
  // %27 is a single quote. The whole text after eq. is compared with id, and no row has such an
  // id, so the answer is an empty list and not an error.
  EXPECT_EQ(quoted.status, 200);
  EXPECT_EQ(quoted.json, json::array());
  // One comparison covers all the cases above and the quoted filter together; when it fails, the
  // loop does not say which request made the change.
  EXPECT_EQ(fingerprint(), before);
}

// Three kinds of answer are expected. Reads and changes aimed at rows of the first user find
// nothing, as if the rows did not exist. Asking for a single object then gives 406. Writes that
// would take over a row, or put one under the other user's id, are refused with 403.
TEST_F(Rest, SecondUserCanNeitherSeeNorChangeTheFirstUsersRows) {
  Api b(b_->access_token);
  const std::string a = a_->user_id;
  // Carries the second user's own id but the key of the first user's e1. The conflict is with a
  // row this user cannot see, so the upsert must be refused rather than overwrite it.
  const std::string steal = json{
      {"id", "e1"},
      {"user_id", b_->user_id},
      {"amount", 1},
      {"currency", "USD"},
      {"item", "mine"}}.dump();
  struct Case {
    std::string name, method, path, body;
    int status;
    httplib::Headers headers = {};
  } cases[] = {
      {"list", "GET", "/rest/v1/expenses?select=*", "", 200},
      {"by id", "GET", "/rest/v1/expenses?id=eq.e1", "", 200},
      {"by id and owner", "GET", "/rest/v1/expenses?id=eq.e1&user_id=eq." + a, "", 200},
      {"debts", "GET", "/rest/v1/debts?select=*", "", 200},
      {"single by id", "GET", "/rest/v1/expenses?id=eq.e1", "", 406, kObject},
      {"the other settings row", "GET", "/rest/v1/settings?user_id=eq." + a, "", 406, kObject},
      {"update by id", "PATCH", "/rest/v1/expenses?id=eq.e1", R"({"amount":999})", 204},
      {"update by id and owner", "PATCH", "/rest/v1/expenses?id=eq.e1&user_id=eq." + a,
       R"({"amount":999})", 204},
      {"soft delete", "PATCH", "/rest/v1/expenses?id=eq.e1",
       R"({"deleted_at":"2026-01-01T00:00:00.000Z"})", 204},
      {"other settings", "PATCH", "/rest/v1/settings?user_id=eq." + a,
       R"({"webhook_url":"https://evil.example/"})", 204},
      {"delete", "DELETE", "/rest/v1/expenses?id=eq.e1", "", 204},
      {"delete category", "DELETE", "/rest/v1/categories?id=eq.food&user_id=eq." + a, "", 204},
      {"upsert over the row", "POST", "/rest/v1/expenses?on_conflict=id", "[" + steal + "]", 403,
       kMerge},
      {"upsert naming the owner", "POST", "/rest/v1/expenses?on_conflict=id",
       json::array(
           {{{"id", "e1"}, {"user_id", a}, {"amount", 1}, {"currency", "USD"}, {"item", "x"}}})
           .dump(),
       403, kMerge},
      {"insert for the other user", "POST", "/rest/v1/expenses",
       json{{"user_id", a}, {"amount", 1}, {"currency", "USD"}, {"item", "x"}}.dump(), 403},
      {"give own row away", "PATCH", "/rest/v1/categories?id=eq.food", json{{"user_id", a}}.dump(),
       403},
  };
  std::string before = fingerprint();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Here DELETE is the fallback, so a misspelt method in a case would be sent as a delete.
    Reply r = c.method == "GET"     ? b.get(c.path, c.headers)
              : c.method == "POST"  ? b.post(c.path, c.body, c.headers)
              : c.method == "PATCH" ? b.patch(c.path, c.body, c.headers)
                                    : b.del(c.path, c.headers);
    EXPECT_EQ(r.status, c.status) << r.body;
    // Even the unfiltered lists must be empty, because the second user is given no expenses or
    // debts.
    if (r.status == 200) {
      EXPECT_EQ(r.json, json::array()) << r.body;
    }
    // 204 alone would also fit a change that succeeded; the zero in Content-Range says that no row
    // was touched.
    if (r.status == 204) {
      EXPECT_EQ(r.header("Content-Range"), "*/0");
    }
    if (r.status == 403) {
      // 42501 is PostgreSQL's code for insufficient privilege.
      EXPECT_EQ(r.json["code"], "42501") << r.body;
    }
  }
  EXPECT_EQ(fingerprint(), before);

  // B sees its own rows, and only those.
  auto own = b.get("/rest/v1/categories?select=user_id");
  ASSERT_EQ(own.status, 200);
  // Without this check an empty answer would let the loop below pass without comparing anything.
  // The rows come from the categories a new user starts with.
  EXPECT_FALSE(own.json.empty());
  for (const auto& row : own.json) EXPECT_EQ(row["user_id"], b_->user_id);
}

TEST_F(Rest, AnonymousCallersSeeNothing) {
  Api anon;  // the publishable key as bearer, as the client sends without a session
  std::string before = fingerprint();
  // The list includes currencies, a table signed-in users may read, so a missing session closes
  // the reference data as well.
  for (std::string path : {"/rest/v1/expenses?select=*", "/rest/v1/settings?select=*",
                           "/rest/v1/currencies?select=*", "/rest/v1/user_profiles?select=*"}) {
    auto r = anon.get(path);
    EXPECT_EQ(r.status, 401) << path << " " << r.body;
    EXPECT_EQ(r.json["code"], "42501");
  }
  // The row is valid and names a real user, so the missing session is what gets it refused. The
  // status is 401 here, where a signed-in user writing for somebody else gets 403.
  EXPECT_EQ(
      anon.post("/rest/v1/expenses",
                json{{"user_id", a_->user_id}, {"amount", 1}, {"currency", "USD"}, {"item", "x"}}
                    .dump())
          .status,
      401);
  // A signed-in stranger gets 204 with zero rows for the same update; without a session it is
  // refused outright.
  EXPECT_EQ(anon.patch("/rest/v1/expenses?id=eq.e1", R"({"amount":1})").status, 401);
  EXPECT_EQ(anon.del("/rest/v1/expenses?id=eq.e1").status, 401);
  EXPECT_EQ(fingerprint(), before);
}

// Uses its own new user instead of the shared ones, since the defaults can be checked only on an
// account that nothing has changed yet.
TEST(NewUser, StartsWithSettingsProfileCategoriesWalletsAndReferenceData) {
  Session s = sign_in(unique_email("defaults"));
  Api api(s.access_token);
  auto settings = api.get("/rest/v1/settings?select=*", kObject);
  ASSERT_EQ(settings.status, 200) << settings.body;
  EXPECT_EQ(settings.json["user_id"], s.user_id);
  // A braced list of three strings becomes a JSON array, and arrays compare in order, so the order
  // of the default currencies is checked too.
  EXPECT_EQ(settings.json["enabled_currencies"], json({"USD", "EUR", "MAD"}));
  EXPECT_EQ(settings.json["dictionary_words"], json::array());
  EXPECT_EQ(settings.json["webhook_url"], nullptr);

  auto profile =
      api.get("/rest/v1/user_profiles?select=is_super_admin&user_id=eq." + s.user_id, kObject);
  EXPECT_EQ(profile.json, (json{{"is_super_admin", false}}));

  // These are the rows a user must always have: the test of writes shows that the category other
  // survives a delete.
  struct Fallback {
    std::string table, id;
  } fallbacks[] = {{"categories", "other"}, {"wallets", "personal"}};
  for (const auto& f : fallbacks) {
    auto rows =
        api.get("/rest/v1/" + f.table + "?select=id,is_protected,is_enabled&order=sort_order.asc");
    ASSERT_EQ(rows.status, 200);
    EXPECT_GE(rows.json.size(), 2u) << f.table;
    auto it = std::find_if(rows.json.begin(), rows.json.end(),
                           [&](const json& r) { return r["id"] == f.id; });
    // Has to stop the test here, because the next lines read through the iterator.
    ASSERT_NE(it, rows.json.end()) << f.table;
    EXPECT_EQ((*it)["is_protected"], true);
    EXPECT_EQ((*it)["is_enabled"], true);
  }

  auto usd = api.get(
      "/rest/v1/currencies?select=code,symbol,display_name,spoken_forms,is_popular&code=eq.MAD",
      kObject);
  ASSERT_EQ(usd.status, 200);
  EXPECT_EQ(usd.json["is_popular"], true);
  EXPECT_FALSE(usd.json["spoken_forms"].empty());
  EXPECT_GT(api.get("/rest/v1/currencies?select=code").json.size(), 100u);
  auto rate = api.get("/rest/v1/exchange_rates?select=rate_to_usd&currency_code=eq.EUR", kObject);
  ASSERT_EQ(rate.status, 200);
  // A loose lower bound, as the rate itself may change; it still catches a zero.
  EXPECT_GT(rate.json["rate_to_usd"].get<double>(), 0.5);
  // Every offered currency converts: none is counted as if it were the main one.
  std::set<std::string> offered, rated;
  for (const auto& c : api.get("/rest/v1/currencies?select=code").json) offered.insert(c["code"]);
  // A rate of zero or below is not counted, since amounts are divided by the rate when they are
  // turned into dollars.
  for (const auto& r : api.get("/rest/v1/exchange_rates?select=currency_code,rate_to_usd").json)
    if (r["rate_to_usd"].get<double>() > 0) rated.insert(r["currency_code"]);
  // std::includes needs both ranges sorted, which std::set provides. Rates for currencies that are
  // not offered do no harm; an offered one without a rate fails the test.
  EXPECT_TRUE(std::includes(rated.begin(), rated.end(), offered.begin(), offered.end()));
  auto variants = api.get(
      "/rest/v1/spoken_language_variants?select=provider&is_active=eq.true&order=sort_order.asc");
  std::set<std::string> providers;
  for (const auto& v : variants.json) providers.insert(v["provider"]);
  // Collecting into a set drops repeats and order, so several variants per provider are fine, but
  // an unexpected provider is not.
  EXPECT_EQ(providers, (std::set<std::string>{"elevenlabs_scribe", "groq_whisper"}));
  // Reference tables are read only.
  EXPECT_EQ(
      api.patch("/rest/v1/exchange_rates?currency_code=eq.EUR", R"({"rate_to_usd":1})").status,
      403);
}

}  // namespace

// Compares the interface with PostgreSQL's own json_agg over the same rows, so every column is
// checked without listing the expected values by hand.
TEST_F(Rest, FullReadsSayWhatTheDatabasesOwnJsonSays) {
  Api api(a_->access_token);
  // Values that are easy to get wrong when JSON is written: quotes, a backslash, control
  // characters, text outside ASCII, long fractions and an explicit null.
  json odd = {{"id", "odd-1"},
              {"user_id", a_->user_id},
              {"amount", 0.1},
              {"currency", "EUR"},
              {"item", "Quote \" backslash \\ tab \t bell \x07 \xd8\xb4\xd8\xa7\xd9\x8a"},
              {"note", "line\nbreak"},
              {"date", "2026-01-02"},
              {"amount_usd", 0.123456789012345678},
              {"rate_to_usd", nullptr}};
  ASSERT_EQ(api.post("/rest/v1/expenses", odd.dump()).status, 201);
  // Gives the settings row an array with an escaped quote and a nested structure holding a null,
  // so the comparison below also covers those column types.
  ASSERT_EQ(
      api.patch(
             "/rest/v1/settings?user_id=eq." + a_->user_id,
             R"({"dictionary_words":["a\"b","ç"],"correction_patterns":[{"from":"x","to":[1,null]}]})")
          .status,
      204);
  // order is the column both sides sort by. It must be unique within one user's rows, or equal
  // rows could come back in different orders.
  struct Case {
    std::string table, order;
  } cases[] = {
      {"expenses", "id"}, {"settings", "user_id"}, {"categories", "id"}, {"wallets", "id"}};
  for (const auto& c : cases) {
    auto read = api.get("/rest/v1/" + c.table + "?select=*&order=" + c.order + ".asc");
    ASSERT_EQ(read.status, 200) << read.body;
    // The SQL names the user because it is not limited to one, while the interface returns only
    // the caller's rows. Neither side filters on deleted_at, so soft-deleted rows are compared
    // too. json_agg over no rows gives null, which coalesce turns into an empty array.
    auto own = sql("SELECT coalesce(json_agg(t ORDER BY " + c.order +
                       "), '[]')::text FROM public." + c.table + " t WHERE user_id = $1",
                   {a_->user_id});
    // Both texts are parsed first, so spacing and the order of keys do not matter, but the order
    // of rows does.
    EXPECT_EQ(read.json, json::parse(*own.rows[0][0])) << c.table;
  }
}
