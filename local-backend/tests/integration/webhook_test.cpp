// Webhook reports end to end: expense changes through the REST interface, the
// outbox in PostgreSQL, the delivery worker, and real TLS receivers on loopback.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "harness.hpp"
#include "webhooks/delivery.hpp"

using namespace harness;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// The receivers' certificate, and short delivery settings, must be in place
// before the shared environment starts the backend (it inherits this process's
// environment), so they are made while the binary loads.
struct Certificate {
  std::string dir, cert, key;
  Certificate() {
    // mkdtemp replaces the X's in place, so the template must be a writable array and not a string
    // literal. A failure aborts, since no test is running yet that could report it.
    char tmpl[] = "/tmp/quibra-webhook-cert-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    dir = tmpl;
    cert = dir + "/cert.pem";
    key = dir + "/key.pem";
    std::string cmd =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
        key + " -out " + cert + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) std::abort();
    setenv("QUIBRA_WEBHOOK_CA_FILE", cert.c_str(), 1);
    // Together with the retry delays this sets the time scale of the tests: a receiver that never
    // answers costs 1000 + 200 + 1000 + 3000 + 1000 ms, so its report is given up after about 6.2
    // seconds, well inside the 20 seconds await_outbox allows.
    setenv("QUIBRA_WEBHOOK_TIMEOUT_MS", "1000", 1);
    // Three attempts: a quick retry, then a wait long enough to act on a failing report.
    setenv("QUIBRA_WEBHOOK_RETRY_DELAYS_MS", "200,3000", 1);
    setenv("QUIBRA_WEBHOOK_POLL_MS", "100", 1);
    // The receivers listen on loopback, which only this development setting lets through.
    setenv("QUIBRA_WEBHOOK_ALLOW_LOOPBACK", "1", 1);
    // How often one may ask is limited too; here only the bound on waiting reports is.
    setenv("QUIBRA_WEBHOOK_TEST_RATE", "1000/1", 1);
  }
  ~Certificate() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};
const Certificate kCertificate;

// One accepted report as it came over the wire. The raw body is kept beside the parsed one because
// the signature covers its exact bytes; writing the parsed form out again could change member
// order or number format.
struct Delivery {
  std::string id, timestamp, signature, body;
  json parsed;
};

// A TLS receiver on an ephemeral loopback port. `answer` picks the status for
// the n-th request (0-based); -1 means never answer (until the receiver stops).
class Receiver {
 public:
  // Once the constructor returns the server is listening, so a test can hand out url() at once.
  explicit Receiver(std::function<int(int)> answer = [](int) { return 200; })
      : server_(kCertificate.cert.c_str(), kCertificate.key.c_str()), answer_(std::move(answer)) {
    // Handlers run on the server's own threads while the test thread reads the results, so the
    // counters and the list are guarded by mu_.
    server_.Post("/hook", [this](const httplib::Request& req, httplib::Response& res) {
      int n;
      {
        // The lock covers just the numbering. It is released before the answer is worked out, so a
        // request that hangs does not block the ones after it or a test calling requests().
        std::lock_guard lock(mu_);
        n = requests_++;
      }
      int status = answer_(n);
      // A hanging request waits on the condition variable, which lets go of mu_ meanwhile. It is
      // freed by the destructor alone: a later answer_with does not release requests already held
      // here.
      if (status < 0) {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [this] { return stopping_; });
        return;
      }
      res.status = status;
      // Reports answered with an error are counted in requests_ but not stored, so await() sees
      // accepted ones and requests() sees all attempts that reached the handler.
      if (status >= 200 && status < 300) {
        std::lock_guard lock(mu_);
        // Parsing runs with exceptions off: a malformed body is stored as a discarded JSON value
        // and fails in the test's own checks instead of throwing inside the handler.
        got_.push_back({req.get_header_value("webhook-id"),
                        req.get_header_value("webhook-timestamp"),
                        req.get_header_value("webhook-signature"), req.body,
                        json::parse(req.body, nullptr, false)});
      }
      cv_.notify_all();
    });
    // Binding comes before the thread starts, so port_ is already set when url() is first used and
    // is not written while another thread runs.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(5ms);
  }
  // The order matters: hanging handlers must be told to stop and woken before the server is
  // stopped, because the listening thread waits for its handlers to finish and the join would
  // otherwise block forever.
  ~Receiver() {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
    }
    cv_.notify_all();
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/hook"; }
  // Takes effect for requests that arrive afterwards; the request number passed to the new
  // function goes on counting from the old one.
  void answer_with(std::function<int(int)> answer) {
    std::lock_guard lock(mu_);
    answer_ = std::move(answer);
  }
  int requests() {
    std::lock_guard lock(mu_);
    return requests_;
  }
  // Waits (at most `limit`) until `count` reports were accepted; returns them.
  std::vector<Delivery> await(std::size_t count, std::chrono::milliseconds limit = 15s) {
    // The list is never cleared, so the count runs from the receiver's start: await(4) after
    // await(3) waits for one more report. On a time-out it returns what has arrived, so callers
    // must check the size before indexing.
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, limit, [&] { return got_.size() >= count; });
    return got_;
  }

 private:
  httplib::SSLServer server_;
  std::function<int(int)> answer_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Delivery> got_;
  int requests_ = 0;
  bool stopping_ = false;
};

// An empty url is sent as JSON null, which removes the address. The ASSERT leaves this helper and
// not the calling test, which goes on after a failure here.
void set_webhook(const Session& user, const std::string& url) {
  json body = {{"webhook_url", url.empty() ? json(nullptr) : json(url)}};
  auto r =
      Api(user.access_token).patch("/rest/v1/settings?user_id=eq." + user.user_id, body.dump());
  ASSERT_EQ(r.status, 204) << r.body;
}

// The query names no user and relies on the access token to limit the rows to the caller's own.
// With any number of rows other than one the result is an empty string.
std::string secret_of(const Session& user) {
  auto r = Api(user.access_token).get("/rest/v1/webhook_secrets?select=secret");
  EXPECT_EQ(r.status, 200) << r.body;
  return r.json.size() == 1 ? r.json[0].value("secret", "") : "";
}

// The quoted word in the note and the null merchant are there on purpose: the ordering test checks
// how both are written in the report's body.
json expense(const Session& user, const std::string& id, const std::string& item) {
  return {{"id", id},
          {"user_id", user.user_id},
          {"amount", 12.50},
          {"currency", "EUR"},
          {"item", item},
          {"category_id", "food"},
          {"merchant", nullptr},
          {"note", "to the \"office\""},
          {"date", "2026-02-13"},
          {"wallet_id", "personal"}};
}

void create(const Session& user, const json& row) {
  auto r = Api(user.access_token).post("/rest/v1/expenses", row.dump());
  ASSERT_EQ(r.status, 201) << r.body;
}

// Finds the report through the expense id inside its body, as the tests never see the outbox key.
// An expense can have several reports, so the highest seq, the latest one, is taken; null means
// there is none. Values come back as text, hence "t" for true and the stoi.
json outbox_row(const std::string& expense_id) {
  auto r =
      sql("SELECT attempts, delivered_at IS NOT NULL, given_up_at IS NOT NULL, "
          "coalesce(last_status, '')"
          " FROM webhooks.outbox WHERE body::json->'data'->>'id' = $1 ORDER BY seq DESC LIMIT 1",
          {expense_id});
  if (r.rows.empty()) return nullptr;
  return {{"attempts", std::stoi(*r.at(0, 0))},
          {"delivered", *r.at(0, 1) == "t"},
          {"given_up", *r.at(0, 2) == "t"},
          {"status", *r.at(0, 3)}};
}

// Polls every 50 ms until `done` holds. When the limit passes it returns the last row seen, which
// may be null or not yet done, so callers still have to check the field they waited for. `done` is
// never called with null.
json await_outbox(const std::string& expense_id, const std::function<bool(const json&)>& done,
                  std::chrono::milliseconds limit = 20s) {
  auto until = std::chrono::steady_clock::now() + limit;
  json row;
  while (std::chrono::steady_clock::now() < until) {
    row = outbox_row(expense_id);
    if (!row.is_null() && done(row)) break;
    std::this_thread::sleep_for(50ms);
  }
  return row;
}

std::string backend_log() {
  std::ifstream in(data_dir() + "/logs/backend.log");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The process id keeps runs against the same database apart and the counter keeps calls apart. The
// counter is shared by all tags: in process 4711, "order" and then "retry" give order-4711-1 and
// retry-4711-2.
std::string unique_id(const std::string& tag) {
  static int n = 0;
  return tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
}

TEST(WebhookRetries, SpreadOverAboutADayThenGiveUp) {
  using std::chrono::hours, std::chrono::minutes, std::chrono::seconds;
  quibra::webhooks::Options options;
  std::chrono::milliseconds total{0};
  std::vector<std::chrono::milliseconds> waits;
  // Asks for the wait after the first failure, the second and so on until there is none, which is
  // the loop's one way out. Seven waits mean eight attempts in all.
  for (int failures = 1;; ++failures) {
    auto wait = quibra::webhooks::retry_delay(options, failures);
    if (!wait) break;
    waits.push_back(*wait);
    total += *wait;
  }
  EXPECT_EQ(waits,
            (std::vector<std::chrono::milliseconds>{seconds(5), minutes(5), minutes(30), hours(2),
                                                    hours(5), hours(10), hours(10)}));
  // The waits add up to 27 h 35 min 5 s: 27 hours from the long ones, 35 minutes from the two
  // middle ones and the first 5 seconds.
  EXPECT_GT(total, hours(24));
  EXPECT_LT(total, hours(30));
}

TEST(WebhookSigning, MatchesTheStandardWebhooksExample) {
  // The worked example receivers' libraries are checked against.
  EXPECT_EQ(
      quibra::webhooks::sign("whsec_MfKQ9r8GKYqrTwjUPD8ILPZIo2LaLaSw",
                             "msg_p5jXN8AQM9LWM0D4loKWxJek", 1614265330, R"({"test": 2432232314})"),
      "v1,g0hM9SsE+OTPJTGt/tmIKtSyZlE3uFJELVlNIOLJ1OE=");
  // A secret that lacks the prefix, has nothing after it or is not base64 yields no signature at
  // all, rather than one made with a wrong key.
  for (const char* bad : {"", "MfKQ9r8GKYqrTwjUPD8ILPZIo2LaLaSw", "whsec_", "whsec_not base64!"}) {
    EXPECT_EQ(quibra::webhooks::sign(bad, "msg_1", 1, "{}"), std::nullopt) << bad;
  }
}

TEST(WebhookDelivery, EveryKindOfChangeArrivesSignedInOrderAndStopsWhenRemoved) {
  Session user = sign_in(unique_email("hook-order"));
  Receiver receiver;
  set_webhook(user, receiver.url());
  Api api(user.access_token);
  std::string id = unique_id("order");

  create(user, expense(user, id, "Coffee"));
  ASSERT_EQ(api.patch("/rest/v1/expenses?id=eq." + id, R"({"amount":4.75,"merchant":"Café Noir"})")
                .status,
            204);
  // A retried upsert that changes nothing is not a change.
  json same = expense(user, id, "Coffee");
  same["amount"] = 4.75;
  same["merchant"] = "Café Noir";
  ASSERT_EQ(api.post("/rest/v1/expenses", same.dump(), {{"Prefer", "resolution=merge-duplicates"}})
                .status,
            201);
  // Deletion is soft: it is an ordinary PATCH that sets deleted_at, yet it must be reported as
  // expense.deleted and not as an update.
  ASSERT_EQ(
      api.patch("/rest/v1/expenses?id=eq." + id, R"({"deleted_at":"2026-02-14T08:00:00.000Z"})")
          .status,
      204);

  auto got = receiver.await(3);
  ASSERT_EQ(got.size(), 3u);
  std::string secret = secret_of(user);
  ASSERT_TRUE(secret.starts_with("whsec_"));
  std::set<std::string> ids;
  const char* events[] = {"expense.created", "expense.updated", "expense.deleted"};
  for (std::size_t i = 0; i < got.size(); ++i) {
    const auto& d = got[i];
    SCOPED_TRACE(d.body);
    EXPECT_EQ(d.parsed["event"], events[i]);
    // Signs again from the received headers and raw body, as a receiver would. sign returns an
    // optional, and an empty one never equals the received string, so a failed signing cannot
    // pass.
    EXPECT_EQ(quibra::webhooks::sign(secret, d.id, std::stoll(d.timestamp), d.body), d.signature);
    ids.insert(d.id);
    EXPECT_TRUE(std::regex_match(d.parsed["timestamp"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
  }
  EXPECT_EQ(ids.size(), 3u) << "each report has its own id";
  // Members in the documented order, the amount a number, nulls as null.
  EXPECT_EQ(got[0].body.substr(0, 26), R"({"event":"expense.created")");
  // Searches the raw text because parsing would hide the member order and the number format. The
  // stored 12.50 is sent as 12.5, category_id appears as category, and user_id is not among the
  // data.
  EXPECT_NE(
      got[0].body.find(
          R"("data":{"id":")" + id +
          R"(","amount":12.5,"currency":"EUR","item":"Coffee","category":"food",)"
          R"("merchant":null,"note":"to the \"office\"","date":"2026-02-13","wallet_id":"personal"}})"),
      std::string::npos)
      << got[0].body;
  EXPECT_EQ(got[1].parsed["data"]["merchant"], "Café Noir");
  EXPECT_EQ(got[1].parsed["data"]["amount"], 4.75);

  // Rotating gives a new secret (never one the caller picks) that signs what follows.
  auto picked = api.post("/rest/v1/webhook_secrets",
                         R"({"user_id":")" + user.user_id + R"(","secret":"whsec_bWluZQ=="})",
                         {{"Prefer", "resolution=merge-duplicates"}});
  EXPECT_NE(picked.status, 201) << picked.body;
  auto rotated = api.patch("/rest/v1/webhook_secrets?user_id=eq." + user.user_id,
                           R"({"rotated_at":"now"})", {{"Prefer", "return=representation"}});
  ASSERT_EQ(rotated.status, 200) << rotated.body;
  std::string fresh = rotated.json[0]["secret"];
  EXPECT_NE(fresh, secret);
  // 44 base64 characters are 11 groups of four, which is what a 32-byte key takes with its
  // padding.
  EXPECT_EQ(fresh.size(), std::string("whsec_").size() + 44);
  std::string second = unique_id("order");
  create(user, expense(user, second, "Tea"));
  got = receiver.await(4);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(quibra::webhooks::sign(fresh, got[3].id, std::stoll(got[3].timestamp), got[3].body),
            got[3].signature);

  set_webhook(user, "");
  create(user, expense(user, unique_id("order"), "Unreported"));
  // With a poll every 100 ms this leaves room for some fifteen rounds, so a report wrongly queued
  // would have shown up as a fifth request.
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(receiver.requests(), 4);
}

TEST(WebhookDelivery, FailedAttemptsAreRetriedWithTheSameIdAndDeliveredOnce) {
  Session user = sign_in(unique_email("hook-retry"));
  // Requests 0 and 1 get a 500 and request 2 a 200, so delivery takes all three attempts and both
  // delays, a little over 3.2 seconds.
  Receiver receiver([](int n) { return n < 2 ? 500 : 200; });
  set_webhook(user, receiver.url());
  std::string id = unique_id("retry");
  create(user, expense(user, id, "Lunch"));

  auto row = await_outbox(id, [](const json& r) { return r["delivered"] == true; });
  EXPECT_EQ(row["attempts"], 3);
  EXPECT_EQ(row["status"], "HTTP 200");
  auto got = receiver.await(1);
  // Gives a duplicate time to arrive; the two checks after it then cover both accepted reports and
  // raw requests.
  std::this_thread::sleep_for(800ms);
  EXPECT_EQ(receiver.await(1).size(), 1u) << "accepted once, not again";
  EXPECT_EQ(receiver.requests(), 3);
  // The webhook-id is the outbox row's id without its dashes, after "msg_". Since it comes from
  // the row and not from the attempt, receivers can use it to recognise a repeat.
  auto attempts = sql(
      "SELECT replace(id::text, '-', '') FROM webhooks.outbox WHERE body::json->'data'->>'id' = $1",
      {id});
  ASSERT_EQ(attempts.rows.size(), 1u);
  EXPECT_EQ(got[0].id, "msg_" + *attempts.at(0, 0));
}

TEST(WebhookDelivery, AHangingReceiverIsGivenUpWithoutHoldingBackOthers) {
  Session stuck = sign_in(unique_email("hook-stuck"));
  Session other = sign_in(unique_email("hook-other"));
  Receiver hanging([](int) { return -1; });
  Receiver healthy;
  set_webhook(stuck, hanging.url());
  set_webhook(other, healthy.url());

  std::string stuck_first = unique_id("stuck"), stuck_second = unique_id("stuck"),
              fine = unique_id("fine");
  create(stuck, expense(stuck, stuck_first, "Waits"));
  create(stuck, expense(stuck, stuck_second, "Queued behind"));
  // The clock starts after both reports to the hanging receiver are queued, so the time measured
  // is that of the other user's report alone.
  auto sent = std::chrono::steady_clock::now();
  create(other, expense(other, fine, "Arrives"));
  auto got = healthy.await(1, 5s);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].parsed["data"]["id"], fine);
  // One second is the time-out of a single attempt. A report that had to wait for even one of them
  // would miss this bound, while the longer limit in await lets a late arrival fail here with its
  // own message.
  EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s)
      << "not queued behind the hanging receiver's time-outs";

  // The first report is still being tried or waiting for a retry, as giving it up takes about 6.2
  // seconds, so the second must not have been claimed yet.
  EXPECT_EQ(outbox_row(stuck_second)["attempts"], 0) << "reports to one address keep their order";

  auto row = await_outbox(stuck_first, [](const json& r) { return r["given_up"] == true; });
  EXPECT_EQ(row["attempts"], 3);
  EXPECT_EQ(row["status"], "timed out");
  EXPECT_NE(backend_log().find("gave up on report"), std::string::npos);
  EXPECT_GE(hanging.requests(), 3);
}

TEST(WebhookDelivery, ReportsInTheOutboxSurviveAKilledServer) {
  Session user = sign_in(unique_email("hook-restart"));
  Receiver receiver([](int) { return -1; });
  set_webhook(user, receiver.url());
  std::string id = unique_id("restart");
  create(user, expense(user, id, "Survives"));
  // The first attempt has been claimed and hangs at the receiver, so the kill strikes with a
  // report under way and its outcome unwritten.
  auto row = await_outbox(id, [](const json& r) { return r["attempts"].get<int>() >= 1; });
  ASSERT_EQ(row["delivered"], false);
  ASSERT_EQ(row["given_up"], false);

  std::ifstream pidfile(data_dir() + "/backend.pid");
  pid_t pid = 0;
  pidfile >> pid;
  ASSERT_GT(pid, 0);
  // SIGKILL cannot be caught, so the server gets no chance to save anything on its way out; what
  // survives is what PostgreSQL already holds.
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  // Switched between the kill and the restart: the old server can no longer be given a 200, so the
  // delivery below must come from the new one.
  receiver.answer_with([](int) { return 200; });
  std::string out;
  ASSERT_EQ(backendctl("start", &out), 0) << out;

  auto got = receiver.await(1, 30s);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].parsed["data"]["id"], id);
  EXPECT_TRUE(await_outbox(id, [](const json& r) { return r["delivered"] == true; })["delivered"]);
}

TEST(WebhookDelivery, OnlyTheOwnersChangesAndSecretAreTheirs) {
  Session owner = sign_in(unique_email("hook-owner"));
  Session stranger = sign_in(unique_email("hook-stranger"));
  Receiver receiver;
  set_webhook(owner, receiver.url());

  std::string strangers = unique_id("stranger"), owners = unique_id("owner");
  // Created before the owner's expense, so a report sent to the wrong address would have had the
  // longest time to arrive by the check below.
  create(stranger, expense(stranger, strangers, "Not yours"));
  // A stranger cannot aim their rows at the owner's address or read the owner's secret.
  auto forged =
      Api(stranger.access_token)
          .post("/rest/v1/expenses", expense(owner, unique_id("forged"), "Forged").dump());
  EXPECT_NE(forged.status, 201);
  EXPECT_NE(secret_of(stranger), secret_of(owner));
  auto peek =
      Api(stranger.access_token).get("/rest/v1/webhook_secrets?user_id=eq." + owner.user_id);
  // Another user's row is filtered out rather than refused: the reply is an empty list, and the
  // same holds for the attempt to rotate the secret.
  EXPECT_EQ(peek.json, json::array()) << peek.body;
  auto rotate = Api(stranger.access_token)
                    .patch("/rest/v1/webhook_secrets?user_id=eq." + owner.user_id,
                           R"({"rotated_at":"now"})", {{"Prefer", "return=representation"}});
  EXPECT_EQ(rotate.json, json::array()) << rotate.body;
  EXPECT_NE(Api(stranger.access_token).get("/rest/v1/outbox").status, 200);

  create(owner, expense(owner, owners, "Mine"));
  auto got = receiver.await(1);
  std::this_thread::sleep_for(800ms);
  got = receiver.await(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].parsed["data"]["id"], owners);
  EXPECT_EQ(outbox_row(strangers), nullptr)
      << "the stranger has no address, so nothing was recorded";
}

// Attempts are counted when a report is claimed, before its request is sent. Reaching the number
// therefore does not mean the receiver has seen that request, so callers wait on requests() as
// well.
json await_attempts(const std::string& expense_id, int attempts) {
  return await_outbox(expense_id, [&](const json& r) {
    return r["attempts"].get<int>() >= attempts && r["delivered"] == false;
  });
}

TEST(WebhookDelivery, RemovingTheAddressDropsTheReportsStillWaiting) {
  Session user = sign_in(unique_email("hook-removed"));
  Receiver failing([](int) { return 500; });
  set_webhook(user, failing.url());
  std::string id = unique_id("removed");
  create(user, expense(user, id, "Never again"));
  // Two failures: the third attempt waits three seconds.
  ASSERT_EQ(await_attempts(id, 2)["attempts"], 2);
  // Waits up to 100 times 20 ms, two seconds in all, for the second request to reach the receiver.
  // Without it the count taken below could be one short and the later comparison would fail.
  for (int i = 0; i < 100 && failing.requests() < 2; ++i) std::this_thread::sleep_for(20ms);
  int tried = failing.requests();
  ASSERT_EQ(tried, 2);

  set_webhook(user, "");
  // Checked without polling: the row must be gone by the time the settings change has been
  // answered.
  EXPECT_EQ(outbox_row(id), nullptr) << "dropped with the address";
  // Outlasts the 3000 ms retry delay, so a third attempt that was still scheduled would have been
  // made by now.
  std::this_thread::sleep_for(3500ms);
  EXPECT_EQ(failing.requests(), tried) << "no attempt after the address was removed";
}

TEST(WebhookDelivery, ChangingTheAddressSendsTheWaitingReportsThereAtOnceWithTheirIds) {
  Session user = sign_in(unique_email("hook-moved"));
  Receiver old_receiver([](int) { return 500; });
  Receiver new_receiver;
  set_webhook(user, old_receiver.url());
  std::string first = unique_id("moved"), second = unique_id("moved");
  create(user, expense(user, first, "First"));
  create(user, expense(user, second, "Second"));
  ASSERT_EQ(await_attempts(first, 2)["attempts"], 2);
  // The second failure has been answered; the next attempt is three seconds away.
  for (int i = 0; i < 100 && old_receiver.requests() < 2; ++i) std::this_thread::sleep_for(20ms);
  int tried = old_receiver.requests();
  ASSERT_EQ(tried, 2);

  auto moved = std::chrono::steady_clock::now();
  set_webhook(user, new_receiver.url());
  auto got = new_receiver.await(2, 5s);
  ASSERT_EQ(got.size(), 2u);
  // The old schedule had about three seconds left to run, so two reports arriving within two
  // seconds show that the change of address made them due at once.
  EXPECT_LT(std::chrono::steady_clock::now() - moved, 2s)
      << "not after the old address's retry" << backend_log();
  EXPECT_EQ(got[0].parsed["data"]["id"], first) << "still in order";
  EXPECT_EQ(got[1].parsed["data"]["id"], second);
  auto ids =
      sql("SELECT 'msg_' || replace(id::text, '-', '') FROM webhooks.outbox"
          " WHERE body::json->'data'->>'id' = $1",
          {first});
  ASSERT_EQ(ids.rows.size(), 1u);
  EXPECT_EQ(got[0].id, *ids.at(0, 0)) << "the report keeps its webhook-id";
  // Neither report went to the old address again after the change, and the second never went there
  // at all: both requests were for the first.
  EXPECT_EQ(old_receiver.requests(), tried);
}

TEST(WebhookDelivery, AHangingReceiverDoesNotDelayAnotherUsersBurst) {
  Session stuck = sign_in(unique_email("hook-hangs"));
  Session busy = sign_in(unique_email("hook-busy"));
  Receiver hanging([](int) { return -1; });
  Receiver healthy;
  set_webhook(stuck, hanging.url());
  set_webhook(busy, healthy.url());
  for (int i = 0; i < 5; ++i) create(stuck, expense(stuck, unique_id("hangs"), "Waits"));
  std::this_thread::sleep_for(300ms);  // the hanging receiver holds a sender by now

  // A report on the wire has not failed, so its owner does not see it as failing; once the
  // attempt times out (after a second here, so on a slow machine perhaps already) it is retrying.
  auto log =
      Api(stuck.access_token).get("/rest/v1/webhook_deliveries?select=state,attempts,last_status");
  ASSERT_EQ(log.status, 200) << log.body;
  ASSERT_EQ(log.json.size(), 5u) << log.body;
  int claimed = 0;
  for (const auto& report : log.json) {
    // The comparison adds 1 for each report that has been claimed at least once. Of the five at
    // most one may be, because reports to one address go out one at a time.
    claimed += report["attempts"].get<int>() > 0;
    // The state follows the last outcome and not the attempt count: a report with one attempt
    // under way and no status yet is still pending.
    EXPECT_EQ(report["state"], report["last_status"].is_null() ? "pending" : "retrying")
        << log.body;
  }
  EXPECT_LE(claimed, 1) << log.body;

  std::vector<std::string> ids;
  auto sent = std::chrono::steady_clock::now();
  for (int i = 0; i < 8; ++i) {
    ids.push_back(unique_id("busy"));
    create(busy, expense(busy, ids.back(), "On time"));
  }
  auto got = healthy.await(8, 5s);
  ASSERT_EQ(got.size(), 8u);
  // All eight must arrive within two seconds, less than the hanging receiver needs for its three
  // attempts, and the loop below checks that they kept their order.
  EXPECT_LT(std::chrono::steady_clock::now() - sent, 2s);
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(got[i].parsed["data"]["id"], ids[i]);
  // The first hanging report needs about 6.2 seconds before it is given up, so the four behind it
  // should still be at zero attempts.
  auto tried = sql("SELECT count(*) FROM webhooks.outbox WHERE user_id = $1 AND attempts > 0",
                   {stuck.user_id});
  EXPECT_EQ(tried.rows[0][0], "1") << "one report at a time for the hanging user";
}

TEST(WebhookDelivery, InsideAddressesAreRefusedAtDeliveryAndShownToTheirOwner) {
  Session user = sign_in(unique_email("hook-inside"));
  Session other = sign_in(unique_email("hook-onlooker"));
  // Saved through the REST interface, as any client could: the check is at delivery.
  set_webhook(user, "https://0xa9.0xfe.0xa9.0xfe/latest/meta-data/");
  std::string id = unique_id("inside");
  create(user, expense(user, id, "Probe"));
  // The attempt is counted when it is claimed and its outcome written after it: wait for both.
  auto row = await_outbox(id, [](const json& r) {
    return r["attempts"].get<int>() >= 1 && !r["status"].get<std::string>().empty();
  });
  EXPECT_EQ(row["status"], "refused: 169.254.169.254 is not a public address");
  EXPECT_EQ(row["delivered"], false);

  auto mine = Api(user.access_token)
                  .get(
                      "/rest/v1/webhook_deliveries?select=event,attempts,state,last_status,"
                      "last_reason,last_detail&order=created_at.desc&limit=5");
  ASSERT_EQ(mine.status, 200) << mine.body;
  ASSERT_EQ(mine.json.size(), 1u) << mine.body;
  EXPECT_EQ(mine.json[0]["event"], "expense.created");
  // A refusal is retried like any other failure. The third and last attempt comes about 3.2
  // seconds after the first, so until then the report is listed as retrying.
  EXPECT_EQ(mine.json[0]["state"], "retrying");
  EXPECT_EQ(mine.json[0]["last_status"], "refused: 169.254.169.254 is not a public address");
  EXPECT_EQ(mine.json[0]["last_reason"], "not_public");
  EXPECT_EQ(mine.json[0]["last_detail"], "169.254.169.254");
  auto theirs = Api(other.access_token).get("/rest/v1/webhook_deliveries");
  EXPECT_EQ(theirs.json, json::array()) << theirs.body;
  EXPECT_NE(Api().get("/rest/v1/webhook_deliveries").status, 200);
}

TEST(WebhookDelivery, ATestReportIsSignedDeliveredAndListed) {
  Session user = sign_in(unique_email("hook-test"));
  Session nobody = sign_in(unique_email("hook-test-none"));
  Api api(user.access_token);
  auto refused = Api(nobody.access_token).post("/rest/v1/webhook_deliveries", "{}");
  EXPECT_EQ(refused.status, 400) << refused.body;
  EXPECT_EQ(refused.json.value("message", ""), "no webhook address is saved");

  Receiver receiver;
  set_webhook(user, receiver.url());
  auto queued =
      api.post("/rest/v1/webhook_deliveries", "{}", {{"Prefer", "return=representation"}});
  ASSERT_EQ(queued.status, 201) << queued.body;
  auto got = receiver.await(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].parsed["event"], "webhook.test");
  EXPECT_EQ(got[0].parsed["data"], json::object());
  EXPECT_EQ(
      quibra::webhooks::sign(secret_of(user), got[0].id, std::stoll(got[0].timestamp), got[0].body),
      got[0].signature);
  // The id returned when the test report is queued is the webhook-id the receiver gets, so a
  // client can match the two.
  EXPECT_EQ(got[0].id, queued.json[0]["id"]);
  // The receiver has the report before the backend has recorded the outcome, so the list may lag
  // behind the delivery and is polled until it says delivered.
  auto until = std::chrono::steady_clock::now() + 5s;
  json listed;
  while (std::chrono::steady_clock::now() < until) {
    listed =
        api.get(
               "/rest/v1/webhook_deliveries?select=id,event,state,attempts,last_status,last_reason,"
               "last_detail")
            .json;
    if (listed.size() == 1 && listed[0]["state"] == "delivered") break;
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["state"], "delivered");
  EXPECT_EQ(listed[0]["attempts"], 1);
  EXPECT_EQ(listed[0]["last_status"], "HTTP 200");
  EXPECT_EQ(listed[0]["last_reason"], "http_status");
  EXPECT_EQ(listed[0]["last_detail"], "200");
}

TEST(WebhookTestReports, AFloodIsRefusedWith429AndNothingPastTheBoundIsQueued) {
  Session user = sign_in(unique_email("hook-flood"));
  Receiver receiver([](int) { return -1; });  // holds every report: none stops waiting
  set_webhook(user, receiver.url());
  // Sized before the threads start, so each one writes to its own element and the vector never
  // moves; the joins below make the replies readable without a lock.
  std::vector<Reply> replies(40);
  std::vector<std::thread> senders;
  for (auto& reply : replies)
    senders.emplace_back(
        [&] { reply = Api(user.access_token).post("/rest/v1/webhook_deliveries", "{}"); });
  for (auto& t : senders) t.join();

  int queued = 0;
  for (const auto& reply : replies) {
    if (reply.status == 201) {
      ++queued;
      continue;
    }
    EXPECT_EQ(reply.status, 429) << reply.body;
    EXPECT_EQ(reply.json.value("code", ""), "PT429");
    EXPECT_EQ(reply.json.value("message", ""), "too many test reports are waiting to be sent");
    EXPECT_FALSE(reply.header("Retry-After").empty());
  }
  // Of 40 simultaneous requests 5 are queued and 35 refused, so the bound must hold even when many
  // requests check it at the same moment.
  EXPECT_EQ(queued, 5);
  // Counts the rows themselves, so a refused request that still left a report behind would be
  // noticed.
  auto waiting = sql("SELECT count(*) FROM webhooks.outbox WHERE user_id = $1", {user.user_id});
  EXPECT_EQ(*waiting.at(0, 0), "5");
  // The bound is each user's own.
  Session other = sign_in(unique_email("hook-flood-other"));
  set_webhook(other, receiver.url());
  EXPECT_EQ(Api(other.access_token).post("/rest/v1/webhook_deliveries", "{}").status, 201);
}

}  // namespace
