// What one user may ask of the machinery every user shares: how often a test report, and that
// the delivery log is the server's record, not theirs to change.
#include <string>

#include "harness.hpp"

using namespace harness;
using nlohmann::json;

namespace {

// Five reports in a row are accepted and the sixth is refused. The webhook address is stored
// first, as a report needs somewhere to go; it points at the local machine, so no outside host is
// contacted.
TEST(TestReports, PastABurstTheyAreRefusedWith429AndHowLongToWait) {
  Session user = sign_in(unique_email("test-report-rate"));
  Api api(user.access_token);
  ASSERT_EQ(api.patch("/rest/v1/settings?user_id=eq." + user.user_id,
                      R"({"webhook_url": "https://127.0.0.1:9/hook"})")
                .status,
            204);
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(api.post("/rest/v1/webhook_deliveries", "{}").status, 201) << "report " << i;
  auto refused = api.post("/rest/v1/webhook_deliveries", "{}");
  EXPECT_EQ(refused.status, 429) << refused.body;
  EXPECT_EQ(refused.json.value("code", ""), "PT429");
  EXPECT_TRUE(refused.json.contains("details") && refused.json.contains("hint"));
  // header() returns an empty string when the header is missing, and stoi then throws, which also
  // fails the test.
  int wait = std::stoi(refused.header("Retry-After"));
  EXPECT_GE(wait, 1);
  EXPECT_LE(wait, 60);
  // Exactly five rows show that the refused report was not queued either. Counts come back as
  // text, hence the comparison with "5".
  auto queued = sql("SELECT count(*) FROM webhooks.outbox WHERE user_id = $1", {user.user_id});
  EXPECT_EQ(*queued.at(0, 0), "5");
  // Another user is not held back by this one.
  Session other = sign_in(unique_email("test-report-rate-other"));
  Api other_api(other.access_token);
  ASSERT_EQ(other_api
                .patch("/rest/v1/settings?user_id=eq." + other.user_id,
                       R"({"webhook_url": "https://127.0.0.1:9/hook"})")
                .status,
            204);
  EXPECT_EQ(other_api.post("/rest/v1/webhook_deliveries", "{}").status, 201);
}

// This user has made no deliveries, so a filter on msg_x and no filter at all must both give 403
// rather than a success that touched no rows. 42501 is PostgreSQL's code for insufficient
// privilege.
TEST(DeliveryLog, ChangingOrDeletingItIsRefusedWithTheErrorRecord) {
  Session user = sign_in(unique_email("delivery-log"));
  Api api(user.access_token);
  // All four requests are sent while the list is built, before the first reply is checked.
  for (const auto& reply :
       {api.patch("/rest/v1/webhook_deliveries?id=eq.msg_x", R"({"state": "delivered"})"),
        api.patch("/rest/v1/webhook_deliveries", R"({"attempts": 0})"),
        api.del("/rest/v1/webhook_deliveries"),
        api.del("/rest/v1/webhook_deliveries?id=eq.msg_x")}) {
    EXPECT_EQ(reply.status, 403) << reply.body;
    EXPECT_EQ(reply.json.value("code", ""), "42501");
    EXPECT_TRUE(reply.json.contains("message") && reply.json.contains("details") &&
                reply.json.contains("hint"));
  }
}

}  // namespace
