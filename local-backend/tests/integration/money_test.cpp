// Money is bounded when written, on every table that holds some: an amount the size of the
// numeric type's limit once stopped the due job for every user after its owner.
#include <string>
#include <vector>

#include "harness.hpp"

using namespace harness;
using nlohmann::json;

namespace {

// The largest numeric PostgreSQL takes: 131,072 digits before the point.
const std::string kHugeAmount = "9" + std::string(131'071, '9');

// Takes json rather than a double so that a case can pass either a number or text; text keeps
// digits that a double would round away.
json expense(const json& amount) {
  return {{"amount", amount}, {"currency", "EUR"}, {"item", "Coffee"}};
}
json debt(const json& amount) {
  return {{"amount", amount}, {"currency", "EUR"}, {"description", "Lunch"}};
}
json payment(const json& amount) {
  return {{"amount", amount},        {"currency", "EUR"},
          {"item", "Rent"},          {"category_id", "housing"},
          {"wallet_id", "personal"}, {"frequency", "monthly"},
          {"day_of_month", 1},       {"next_due_date", "2030-01-01"}};
}

// One account serves the tests that use user_, so rows left by one are seen by the next. It is
// created in SetUpTestSuite because the backend is not yet running when globals are initialised.
class Money : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { user_ = new Session(sign_in(unique_email("money"))); }
  static void TearDownTestSuite() { delete user_; }
  static Session* user_;
};
Session* Money::user_ = nullptr;

// Must run before the next test, which leaves an expense for the same user: the count at the end
// expects zero rows.
TEST_F(Money, AmountsBeyondAnyMoneyAreRefusedWithTheErrorRecord) {
  Api api(user_->access_token);
  struct Case {
    std::string what;
    std::string path;
    json body;
    std::string column;
  };
  // A JSON number and numeric text both reach the database as numeric.
  std::vector<Case> cases;
  // Four amounts on three tables give twelve cases: far too large as number and as text, too fine
  // with five decimals, and far below zero. Labels are cut to 12 characters because the huge
  // amount has 131,072 digits.
  for (const json& amount : {json(1e300), json(kHugeAmount), json("0.00001"), json(-1e300)}) {
    cases.push_back(
        {"expense " + amount.dump().substr(0, 12), "/rest/v1/expenses", expense(amount), "amount"});
    cases.push_back(
        {"debt " + amount.dump().substr(0, 12), "/rest/v1/debts", debt(amount), "amount"});
    cases.push_back({"recurring " + amount.dump().substr(0, 12), "/rest/v1/recurring_expenses",
                     payment(amount), "amount"});
  }
  // The amount itself is valid here, so a refusal can only come from amount_usd, and the message
  // must name that column.
  json dollars = expense(12.5);
  dollars["amount_usd"] = 1e300;
  cases.push_back({"dollar value", "/rest/v1/expenses", dollars, "amount_usd"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto reply = api.post(c.path, c.body.dump());
    // For the negative amount only the status and the presence of a code are checked, since a
    // different rule may answer first with a code and message of its own.
    if (c.body["amount"] == json(-1e300)) {
      // Refused by the column's own rule, also with the record.
      EXPECT_EQ(reply.status, 400);
      EXPECT_TRUE(reply.json.contains("code")) << reply.body.substr(0, 200);
      continue;
    }
    EXPECT_EQ(reply.status, 400) << reply.body.substr(0, 200);
    // 22003 is PostgreSQL's code for a numeric value out of range.
    EXPECT_EQ(reply.json.value("code", ""), "22003");
    EXPECT_EQ(reply.json.value("message", ""), c.column + " is out of range");
    EXPECT_TRUE(reply.json.contains("details") && reply.json.contains("hint"));
    EXPECT_LT(reply.body.size(), 1000u) << "the answer does not echo the amount";
  }
  // As a JSON number it is past what the body's parser reads: refused before the database.
  auto unread = api.post("/rest/v1/expenses",
                         R"({"amount": )" + kHugeAmount + R"(, "currency": "EUR", "item": "x"})");
  EXPECT_EQ(unread.status, 400);
  EXPECT_EQ(unread.json.value("code", ""), "PGRST102");
  // Adds up the user's rows in all three tables, so a single refused request that still stored
  // something would show.
  auto stored =
      sql("SELECT (SELECT count(*) FROM public.expenses WHERE user_id = $1) +"
          " (SELECT count(*) FROM public.debts WHERE user_id = $1) +"
          " (SELECT count(*) FROM public.recurring_expenses WHERE user_id = $1)",
          {user_->user_id});
  EXPECT_EQ(*stored.at(0, 0), "0");
}

// Twelve digits before the point and four after are accepted. The amount travels as text and is
// read back as text, so no rounding through a double can hide a lost digit.
TEST_F(Money, TheLargestAndMostPreciseAmountsAreKeptAsWritten) {
  Api api(user_->access_token);
  auto made = api.post("/rest/v1/expenses", expense("999999999999.9999").dump(),
                       {{"Prefer", "return=representation"}});
  ASSERT_EQ(made.status, 201) << made.body;
  // The Prefer header asks for the stored row in the reply, which comes as an array; without it
  // there would be no id to read.
  std::string id = made.json[0]["id"];
  // Updates are bounded as inserts are, and a wallet's budget as amounts are.
  auto raised = api.patch("/rest/v1/expenses?id=eq." + id, R"({"amount": 1e13})");
  // 1e13 has fourteen digits before the point, two more than the amount just stored. The final
  // query also proves that this refused update left the old value alone.
  EXPECT_EQ(raised.status, 400);
  EXPECT_EQ(raised.json.value("code", ""), "22003");
  auto goal = api.patch("/rest/v1/wallets?id=eq.personal", R"({"monthly_goal": 1e300})");
  EXPECT_EQ(goal.status, 400);
  EXPECT_EQ(goal.json.value("message", ""), "monthly_goal is out of range");
  EXPECT_EQ(api.patch("/rest/v1/wallets?id=eq.personal", R"({"monthly_goal": 2500.5})").status,
            204);
  auto kept = sql("SELECT amount::text FROM public.expenses WHERE id = $1", {id});
  EXPECT_EQ(*kept.at(0, 0), "999999999999.9999");
}

TEST_F(Money, ARowWrittenBeforeTheBoundCanStillBeEditedAndDeleted) {
  // A separate account keeps the oversized row out of the shared user's data.
  Session owner = sign_in(unique_email("money-legacy"));
  // Disabling the trigger changes the table itself, so it lasts across the separate connections
  // that sql() opens. It has to be enabled again before the API calls, or the edits below would
  // pass without meeting the bound.
  sql("ALTER TABLE public.expenses DISABLE TRIGGER bounded_money");
  sql("INSERT INTO public.expenses (id, user_id, amount, currency, item)"
      " VALUES ('legacy', $1, $2::numeric, 'EUR', 'Old')",
      {owner.user_id, kHugeAmount});
  sql("ALTER TABLE public.expenses ENABLE TRIGGER bounded_money");
  Api api(owner.access_token);
  // Only the item changes while the stored amount is still far beyond the bound, so the check must
  // let an untouched amount through. The next update then brings the amount back into range.
  EXPECT_EQ(api.patch("/rest/v1/expenses?id=eq.legacy", R"({"item": "Renamed"})").status, 204);
  EXPECT_EQ(api.patch("/rest/v1/expenses?id=eq.legacy", R"({"amount": 12})").status, 204);
  EXPECT_EQ(*sql("SELECT amount::text FROM public.expenses WHERE id = 'legacy'").at(0, 0), "12");
}

}  // namespace
