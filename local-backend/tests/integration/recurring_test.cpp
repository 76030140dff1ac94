// Recurring payments that fall due become expenses: every missed period once, on any number of
// runs, interrupted or not; paused, deleted and other users' payments stay as they are.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "harness.hpp"

using namespace harness;

namespace {

// Runs take their day as an argument, so the expected dates below hold whatever the clock says.
// The day itself counts as due: a payment due on 2025-06-15 is posted, one due on 2025-06-16 is
// left.
const char* kToday = "2025-06-15";

// Filled by position in the cases below, so the order of the fields matters: a fifth value of
// false pauses the payment, and a sixth of true deletes it.
struct Payment {
  std::string id;
  std::string frequency;
  int day_of_month;
  std::string next_due;
  bool active = true;
  bool deleted = false;
  std::string currency = "MAD";
};

// Writes the row with SQL, not through the table interface. The values travel as text and are cast
// in the statement; the CASE without ELSE leaves deleted_at null for a payment that is not
// deleted. The amount is fixed at 100, which the dollar check relies on, and note stays unset
// unless a test fills it.
void insert(const std::string& user, const Payment& p) {
  sql("INSERT INTO public.recurring_expenses (id, user_id, amount, currency, item, category_id, "
      "wallet_id,"
      " merchant, frequency, day_of_month, next_due_date, is_active, deleted_at)"
      " VALUES ($1, $2, 100, $3, 'Rent', 'housing', 'personal', 'Landlord', $4, $5::int, $6::date, "
      "$7::boolean,"
      " CASE WHEN $8::boolean THEN now() END)",
      {p.id, user, p.currency, p.frequency, std::to_string(p.day_of_month), p.next_due,
       p.active ? "true" : "false", p.deleted ? "true" : "false"});
}

// The posted days of one payment, in order, joined by spaces.
std::string posted_days(const std::string& user, const std::string& item_note) {
  // string_agg over no rows gives null, hence the outer coalesce. An empty item_note picks the
  // expenses without a note. Soft-deleted expenses are listed too, as nothing filters on
  // deleted_at.
  auto r =
      sql("SELECT coalesce(string_agg(date::text, ' ' ORDER BY date), '') FROM public.expenses"
          " WHERE user_id = $1 AND coalesce(note, '') = $2",
          {user, item_note});
  return r.rows[0][0].value_or("");
}

// The payment has to exist, since the first row is read without a check. Paused and deleted
// payments are found as well.
std::string next_due(const std::string& user, const std::string& id) {
  return sql("SELECT next_due_date::text FROM public.recurring_expenses WHERE user_id = $1 AND id "
             "= $2",
             {user, id})
      .rows[0][0]
      .value_or("");
}

// Every expense of these users, with each payment's next due day, as one text.
std::string snapshot(const std::string& a, const std::string& b) {
  // The ORDER BY inside each aggregate fixes the text, so two snapshots can be compared as
  // strings. deleted_at is part of it, so a soft delete shows. Payments sort by user first because
  // two users may hold the same payment id.
  return sql("SELECT concat_ws('|',"
             " (SELECT string_agg(concat_ws(',', id, user_id, date, amount, currency, item, "
             "amount_usd, rate_to_usd,"
             "  deleted_at), ';' ORDER BY id) FROM public.expenses WHERE user_id IN ($1, $2)),"
             " (SELECT string_agg(concat_ws(',', id, user_id, next_due_date, is_active), ';' ORDER "
             "BY user_id, id)"
             "  FROM public.recurring_expenses WHERE user_id IN ($1, $2)))",
             {a, b})
      .rows[0][0]
      .value_or("");
}

// The job prints the number of expenses it posted, over all users, and a newline. A payment that
// another test left due would therefore add to the count.
int run_job(const std::string& day, std::string* out = nullptr) {
  return backendctl("run-recurring " + day, out);
}

// SetUp runs again before each test, so a_ and b_ are new users every time and queries by user
// never meet the rows of an earlier test.
class Recurring : public ::testing::Test {
 protected:
  void SetUp() override {
    a_ = sign_in(unique_email("recurring-a")).user_id;
    b_ = sign_in(unique_email("recurring-b")).user_id;
  }
  std::string a_, b_;
};

TEST_F(Recurring, CatchesUpEveryMissedPeriodOnce) {
  struct Case {
    Payment payment;
    std::string days;
    std::string next;
  };
  // Month ends are the delicate part. Day 31 falls back to the last day of a shorter month and
  // returns afterwards: 31 January, 28 February, 31 March. Quarterly day 30 does the same through
  // February. The yearly payment of 29 February instead moves to 1 March in 2025 and stays there
  // in 2026.
  const std::vector<Case> cases = {
      {{"monthly-3", "monthly", 15, "2025-04-15"},
       "2025-04-15 2025-05-15 2025-06-15",
       "2025-07-15"},
      {{"monthly-31", "monthly", 31, "2025-01-31"},
       "2025-01-31 2025-02-28 2025-03-31 2025-04-30 2025-05-31",
       "2025-06-30"},
      {{"weekly", "weekly", 1, "2025-05-26"}, "2025-05-26 2025-06-02 2025-06-09", "2025-06-16"},
      {{"quarterly", "quarterly", 30, "2024-11-30"},
       "2024-11-30 2025-02-28 2025-05-30",
       "2025-08-30"},
      {{"yearly-leap", "yearly", 29, "2024-02-29"}, "2024-02-29 2025-03-01", "2026-03-01"},
      {{"due-tomorrow", "monthly", 16, "2025-06-16"}, "", "2025-06-16"},
      {{"paused", "monthly", 1, "2025-01-01", false}, "", "2025-01-01"},
      {{"deleted", "monthly", 1, "2025-01-01", true, true}, "", "2025-01-01"},
  };
  for (const auto& c : cases) {
    insert(a_, c.payment);
    // The note tells the expenses of each payment apart.
    sql("UPDATE public.recurring_expenses SET note = id WHERE user_id = $1", {a_});
  }
  // Another user's payment with the same id gets its own expense; a paused one nothing.
  insert(b_, {"monthly-3", "monthly", 15, "2025-06-15"});
  insert(b_, {"paused", "weekly", 1, "2025-01-01", false});
  sql("UPDATE public.recurring_expenses SET note = id WHERE user_id = $1", {b_});

  std::string out;
  ASSERT_EQ(run_job(kToday, &out), 0) << out;
  // The payments of a_ give 3 + 5 + 3 + 3 + 2 = 16 expenses, the last three giving none, and b_
  // adds one.
  EXPECT_EQ(out, "17\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payment.id);
    EXPECT_EQ(posted_days(a_, c.payment.id), c.days);
    EXPECT_EQ(next_due(a_, c.payment.id), c.next);
  }
  EXPECT_EQ(posted_days(b_, "monthly-3"), "2025-06-15");
  EXPECT_EQ(next_due(b_, "monthly-3"), "2025-07-15");
  EXPECT_EQ(posted_days(b_, "paused"), "");
  EXPECT_EQ(next_due(b_, "paused"), "2025-01-01");

  // The posted expense carries the payment and its dollar value at today's rate.
  auto row =
      sql("SELECT e.amount::text, e.currency, e.item, e.category_id, e.wallet_id, e.merchant,"
          " round(e.amount_usd, 6)::text, round(100 / x.rate_to_usd, 6)::text, e.deleted_at IS NULL"
          " FROM public.expenses e JOIN public.exchange_rates x ON x.currency_code = 'MAD'"
          " WHERE e.user_id = $1 AND e.note = 'monthly-3' AND e.date = '2025-06-15'",
          {a_});
  // The join gives one row for each matching expense, so a size of one also shows that the period
  // was not posted twice.
  ASSERT_EQ(row.rows.size(), 1u);
  const auto& r = row.rows[0];
  EXPECT_EQ(*r[0], "100");
  EXPECT_EQ(*r[1], "MAD");
  EXPECT_EQ(*r[2], "Rent");
  EXPECT_EQ(*r[3], "housing");
  EXPECT_EQ(*r[4], "personal");
  EXPECT_EQ(*r[5], "Landlord");
  // Both sides are rounded to six places by the database, so their texts can be compared. The rate
  // counts units of the currency per dollar, which is why the amount is divided by it.
  EXPECT_EQ(*r[6], *r[7]);
  EXPECT_EQ(*r[8], "t");
}

TEST_F(Recurring, ASecondRunChangesNothing) {
  insert(a_, {"rent", "monthly", 15, "2025-03-15"});
  ASSERT_EQ(run_job(kToday), 0);
  const std::string first = snapshot(a_, b_);
  // A posted expense the user deleted stays deleted and is not posted again.
  sql("UPDATE public.expenses SET deleted_at = now() WHERE user_id = $1 AND date = '2025-04-15'",
      {a_});
  const std::string after_delete = snapshot(a_, b_);
  std::string out;
  ASSERT_EQ(run_job(kToday, &out), 0);
  EXPECT_EQ(out, "0\n");
  EXPECT_EQ(snapshot(a_, b_), after_delete);
  // Shows that a snapshot does notice a soft delete; without this the equality above would prove
  // little.
  EXPECT_NE(first, after_delete);

  // A run a month later posts only the new period.
  ASSERT_EQ(run_job("2025-07-15"), 0);
  // April is still listed because posted_days includes soft-deleted expenses; a second posting
  // would show that day twice.
  EXPECT_EQ(posted_days(a_, ""), "2025-03-15 2025-04-15 2025-05-15 2025-06-15 2025-07-15");
  EXPECT_EQ(next_due(a_, "rent"), "2025-08-15");
}

TEST_F(Recurring, AKilledRunLeavesNothingThatARunAgainDoubles) {
  // Enough periods that the run is still busy when it is killed.
  const int payments = 40;
  for (int i = 0; i < payments; ++i)
    insert(a_, {"weekly-" + std::to_string(i), "weekly", 1, "2020-06-15"});
  insert(b_, {"untouched", "weekly", 1, "2020-06-15", false});
  const std::string before_b = snapshot(b_, b_);

  std::string cmd = "env QUIBRA_BACKEND_DATA='" + data_dir() +
                    "' QUIBRA_BACKEND_PORT=" + std::to_string(kHttpPort) +
                    " QUIBRA_PG_PORT=" + std::to_string(kPgPort) + " QUIBRA_BACKEND_BIN='" +
                    QUIBRA_BACKEND_BIN + "' '" + QUIBRA_BACKENDCTL + "' run-recurring " + kToday +
                    " >/dev/null 2>&1";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Makes the child the leader of a new process group whose id is its pid. The kill on the
    // negative pid below then reaches the shell and the command it started, but not the test
    // itself.
    setsid();
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit ends the copy without running exit handlers or flushing
    // buffers inherited from the test.
    _exit(127);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(-child, SIGKILL);
  waitpid(child, nullptr, 0);
  // The database finishes or abandons the killed run's statement on its own; wait for it.
  for (int i = 0; i < 600; ++i) {
    // This query contains the searched text itself, so its own backend is left out by pid. 600
    // rounds of 100 ms allow about a minute.
    auto busy =
        sql("SELECT count(*) FROM pg_stat_activity WHERE query LIKE '%post_due_recurring%'"
            " AND pid <> pg_backend_pid() AND state = 'active'");
    if (busy.rows[0][0] == "0") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  // Each run posts a bounded share; the rest follows on the next ones.
  std::string out;
  // out starts empty, so at least one run takes place. At 53 periods per payment and run, the
  // bound checked in the next test, 261 periods need at most five runs and a sixth prints 0.
  for (int run = 0; run < 10 && out != "0\n"; ++run) ASSERT_EQ(run_job(kToday, &out), 0);
  EXPECT_EQ(out, "0\n");
  // 2020-06-15 to 2025-06-15 weekly: 261 periods, the last on 2025-06-09.
  auto counts =
      sql("SELECT count(*), count(DISTINCT (id)), min(date)::text, max(date)::text FROM "
          "public.expenses WHERE user_id = $1",
          {a_});
  // 40 payments of 261 periods make 10440: a lost period lowers the total, a doubled one raises
  // it.
  EXPECT_EQ(counts.rows[0][0], std::to_string(payments * 261));
  EXPECT_EQ(counts.rows[0][1], counts.rows[0][0]);
  EXPECT_EQ(counts.rows[0][2], "2020-06-15");
  EXPECT_EQ(counts.rows[0][3], "2025-06-09");
  auto nexts =
      sql("SELECT DISTINCT next_due_date::text FROM public.recurring_expenses WHERE user_id = $1",
          {a_});
  ASSERT_EQ(nexts.rows.size(), 1u);
  EXPECT_EQ(nexts.rows[0][0], "2025-06-16");
  EXPECT_EQ(snapshot(b_, b_), before_b);
}

TEST_F(Recurring, APaymentFarBehindCatchesUpInBoundedRunsWithoutHoldingOthers) {
  // Rows written before far-past dates were refused: the check is set aside to make them.
  sql("ALTER TABLE public.recurring_expenses DISABLE TRIGGER refuse_distant_due_date");
  insert(a_, {"ancient", "weekly", 1, "1900-01-01"});
  insert(a_, {"rent", "monthly", 1, "1901-05-01"});
  insert(b_, {"rent", "monthly", 1, "1901-05-01"});
  // The check is back in force before the job runs, so the job's own step to 1901-01-07, still far
  // in the past, has to pass it.
  sql("ALTER TABLE public.recurring_expenses ENABLE TRIGGER refuse_distant_due_date");
  const std::string today = "1901-06-01";  // 74 weekly periods from 1900-01-01

  std::string out;
  ASSERT_EQ(run_job(today, &out), 0);
  // 53 of the 74 weekly periods fit in this run, and each rent adds 1 May and 1 June, 57 in all.
  // 53 weeks after 1900-01-01 is 1901-01-07, the next due day.
  EXPECT_EQ(out, std::to_string(53 + 2 + 2) + "\n") << "the bound, and every other payment whole";
  EXPECT_EQ(next_due(a_, "ancient"), "1901-01-07");
  EXPECT_EQ(posted_days(b_, ""), "1901-05-01 1901-06-01");
  EXPECT_EQ(next_due(a_, "rent"), "1901-07-01");

  ASSERT_EQ(run_job(today, &out), 0);
  EXPECT_EQ(out, "21\n");
  ASSERT_EQ(run_job(today, &out), 0);
  EXPECT_EQ(out, "0\n");
  EXPECT_EQ(next_due(a_, "ancient"), "1901-06-03");
  // 1900-01-01 was a Monday, so the weekly expenses are the ones with isodow 1.
  auto weekly =
      sql("SELECT count(*), count(DISTINCT date) FROM public.expenses"
          " WHERE user_id = $1 AND extract(isodow FROM date) = 1 AND item = 'Rent'"
          " AND date NOT IN ('1901-05-01', '1901-06-01')",
          {a_});
  EXPECT_EQ(weekly.rows[0][0], "74");
  EXPECT_EQ(weekly.rows[0][1], "74") << "no period twice";
}

TEST_F(Recurring, AFarPastDueDateIsRefusedWhenWritten) {
  // The fixture keeps only user ids, while calls through the interface need an access token.
  auto session = sign_in(unique_email("recurring-far"));
  Api api(session.access_token);
  nlohmann::json row = {{"amount", 10},
                        {"currency", "EUR"},
                        {"item", "Gym"},
                        {"category_id", "other"},
                        {"wallet_id", "personal"},
                        {"frequency", "weekly"},
                        {"day_of_month", 1},
                        {"next_due_date", "1900-01-01"}};
  auto refused = api.post("/rest/v1/recurring_expenses", row.dump());
  EXPECT_EQ(refused.status, 400) << refused.body;
  EXPECT_EQ(refused.json.value("message", ""), "next_due_date is more than ten years in the past");

  // A backlog of a few years is real and accepted, and so is any later edit that moves forward.
  row["id"] = "gym";
  row["next_due_date"] = "2022-01-03";
  ASSERT_EQ(api.post("/rest/v1/recurring_expenses", row.dump()).status, 201);
  auto back =
      api.patch("/rest/v1/recurring_expenses?id=eq.gym", R"({"next_due_date":"1899-12-31"})");
  EXPECT_EQ(back.status, 400) << back.body;
  // Moving forward is accepted, and the new date also leaves this payment out of any run for the
  // days used above.
  EXPECT_EQ(api.patch("/rest/v1/recurring_expenses?id=eq.gym", R"({"next_due_date":"2027-01-04"})")
                .status,
            204);
}

TEST_F(Recurring, ClientsCannotCallTheJob) {
  auto session = sign_in(unique_email("recurring-c"));
  Api api(session.access_token);
  // Tried by its bare name and with its schema in front; the test asks only that both are refused,
  // not with which code.
  auto reply = api.post("/rest/v1/rpc/post_due_recurring", R"({"today":"2025-06-15"})");
  EXPECT_GE(reply.status, 400);
  auto direct = api.post("/rest/v1/rpc/jobs.post_due_recurring", R"({"today":"2025-06-15"})");
  EXPECT_GE(direct.status, 400);
}

}  // namespace

// Stays last: its users' payments are due on every later day.
TEST_F(Recurring, APaymentThatCannotBePostedIsSkippedAndRetriedWhileEveryoneElseIsPosted) {
  // The failing user comes first in the job's order, so a job that stopped there would post
  // nothing for the three others.
  std::vector<std::string> users = {a_, b_, sign_in(unique_email("recurring-c")).user_id,
                                    sign_in(unique_email("recurring-d")).user_id};
  std::sort(users.begin(), users.end());
  const std::string failing = users[0];
  // Earlier tests' payments far behind would be posted by these runs too.
  sql("UPDATE public.recurring_expenses SET deleted_at = now() WHERE deleted_at IS NULL");
  for (const auto& user : users) insert(user, {"rent", "monthly", 15, "2025-06-15"});
  insert(failing, {"gym", "monthly", 15, "2025-06-15"});
  // An amount written before amounts were bounded: every posting of it is refused now.
  sql("ALTER TABLE public.recurring_expenses DISABLE TRIGGER bounded_money");
  sql("UPDATE public.recurring_expenses SET amount = $2::numeric WHERE user_id = $1 AND id = "
      "'rent'",
      {failing, "9" + std::string(131'071, '9')});
  sql("ALTER TABLE public.recurring_expenses ENABLE TRIGGER bounded_money");
  auto failures = [&] {
    auto r =
        sql("SELECT failures::text, failed_state, (retry_at > now())::text"
            " FROM jobs.recurring_failures WHERE user_id = $1 AND payment_id = 'rent'",
            {failing});
    return r.rows.empty() ? std::string("none")
                          : *r.at(0, 0) + " " + *r.at(0, 1) + " " + *r.at(0, 2);
  };

  std::string out;
  ASSERT_EQ(run_job(kToday, &out), 0) << out;
  EXPECT_TRUE(out.ends_with("\n4\n")) << out;  // the three others' rent and the gym
  for (const auto& user : users) {
    SCOPED_TRACE(user);
    EXPECT_EQ(posted_days(user, ""), "2025-06-15");
  }
  EXPECT_EQ(next_due(failing, "rent"), "2025-06-15");
  EXPECT_EQ(next_due(failing, "gym"), "2025-07-15");
  EXPECT_EQ(failures(), "1 22003 true");
  // The log names the payment and the reason's code, never the row's values.
  EXPECT_NE(out.find("payment rent of user " + failing + " could not be posted (22003)"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("99999999"), std::string::npos);

  // Within its back-off the payment is not tried again.
  ASSERT_EQ(run_job(kToday, &out), 0);
  EXPECT_EQ(out, "0\n");
  EXPECT_EQ(failures(), "1 22003 true");
  // Once it is over, it is; each failure waits longer than the one before.
  auto wait_of = [&] {
    return *sql("SELECT extract(epoch FROM retry_at - failed_at)::int::text"
                " FROM jobs.recurring_failures WHERE user_id = $1",
                {failing})
                .at(0, 0);
  };
  const int first_wait = std::stoi(wait_of());
  sql("UPDATE jobs.recurring_failures SET retry_at = now() - interval '1 second' WHERE user_id = "
      "$1",
      {failing});
  ASSERT_EQ(run_job(kToday, &out), 0);
  EXPECT_EQ(failures(), "2 22003 true");
  EXPECT_GT(std::stoi(wait_of()), first_wait);

  // Mended, it is posted on the next try and its failures are forgotten.
  sql("UPDATE public.recurring_expenses SET amount = 100 WHERE user_id = $1 AND id = 'rent'",
      {failing});
  sql("UPDATE jobs.recurring_failures SET retry_at = now() - interval '1 second' WHERE user_id = "
      "$1",
      {failing});
  ASSERT_EQ(run_job(kToday, &out), 0);
  EXPECT_EQ(out, "1\n");
  EXPECT_EQ(failures(), "none");
  EXPECT_EQ(next_due(failing, "rent"), "2025-07-15");
  for (const auto& user : users)
    sql("UPDATE public.recurring_expenses SET deleted_at = now() WHERE user_id = $1", {user});
}
