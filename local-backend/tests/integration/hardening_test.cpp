// The server under hostile input, failing parts and load: nesting limits, wrong
// types, internal errors kept inside, a PostgreSQL restart, slow clients and a
// short burst of concurrent clients. Every wait is a bound, not a measurement.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "harness.hpp"

using namespace harness;
using nlohmann::json;

namespace {

// The brackets always balance, so a refusal cannot come from broken syntax: nested(3) gives
// [[[1]]] and nested(2, "{}") gives [[{}]].
std::string nested(std::size_t depth, const std::string& inner = "1") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

// A raw loopback connection, for what an HTTP client library will not send.
class RawClient {
 public:
  // A constructor has no return value, so the outcome of connect is kept for the caller to assert
  // through connected() before it sends anything.
  RawClient() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(kHttpPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  // The object owns the descriptor and a copy would close it twice, so collections hold RawClient
  // through unique_ptr.
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  // True when the kernel took the whole string in one call. MSG_NOSIGNAL matters because the
  // slow-client test keeps writing to sockets the server has already closed; without it SIGPIPE
  // would end the test process.
  bool send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // Everything until the server closes or `bound` passes; `closed` tells which.
  std::string receive(std::chrono::milliseconds bound, bool* closed = nullptr) {
    // Splits milliseconds into seconds and microseconds: 2500 becomes 2 s and 500000 us.
    timeval tv{static_cast<time_t>(bound.count() / 1000),
               static_cast<suseconds_t>(bound.count() % 1000 * 1000)};
    // The time-out applies to each recv call, so it starts anew after every chunk that arrives.
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string out;
    char buf[4096];
    for (;;) {
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        // Zero is an orderly close. A reset counts as closed too, since a server that hangs up
        // while bytes are still coming in may reset the connection. A time-out leaves `closed`
        // false.
        if (closed) *closed = n == 0 || errno == ECONNRESET;
        return out;
      }
      out.append(buf, n);
      // Passing `closed` turns this shortcut off, because then the hang-up itself is what the
      // caller waits for.
      if (!closed && out.find("\r\n\r\n") != std::string::npos) {
        // A whole answer with a length is enough when the caller does not wait for the close.
        auto len_at = out.find("Content-Length: ");
        // With a head whose blank line starts at offset 40, head_end is 44; "Content-Length: 10"
        // then means 54 bytes are needed. The 16 below is the length of "Content-Length: ", and
        // stoul stops at the carriage return.
        auto head_end = out.find("\r\n\r\n") + 4;
        if (len_at != std::string::npos &&
            out.size() >= head_end + std::stoul(out.substr(len_at + 16)))
          return out;
      }
    }
  }

 private:
  int fd_;
  bool connected_ = false;
};

// The seed is fixed, so each run sends the same text. Randomness matters because PostgreSQL can
// compress index values, and a repeated letter could shrink enough to fit.
std::string random_text(std::size_t n) {
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::mt19937 rng(7);
  std::string out(n, 'a');
  // sizeof counts the terminating NUL, so one is taken off to pick among the 62 visible
  // characters.
  for (auto& c : out) c = alphabet[rng() % (sizeof alphabet - 1)];
  return out;
}

// One sign-in serves the whole suite. If it fails, sign_in returns an empty Session, and Api then
// sends the publishable key as bearer.
class Hardening : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { user_ = new Session(sign_in(unique_email("hardening"))); }
  static void TearDownTestSuite() { delete user_; }
  static Session* user_;
};
Session* Hardening::user_ = nullptr;

// A recursive walk over this many levels could exhaust a thread's stack and take the process down,
// so each case checks the refusal and then that the server still answers. Auth and REST routes
// report the code under different field names, hence code_field.
TEST_F(Hardening, DeeplyNestedBodiesAreRefusedBeforeAnythingWalksThem) {
  Api anon, api(user_->access_token);
  struct Case {
    std::string name;
    std::function<Reply()> send;
    std::string code_field, code;
  } cases[] = {
      {"otp with only the publishable key",
       [&] {
         return anon.post("/auth/v1/otp",
                          R"({"email":"x@example.com","data":)" + nested(150000) + "}");
       },
       "error_code", "bad_json"},
      {"token exchange",
       [&] {
         return anon.post("/auth/v1/token?grant_type=pkce",
                          R"({"auth_code":)" + nested(5000) + "}");
       },
       "error_code", "bad_json"},
      {"REST insert", [&] { return api.post("/rest/v1/expenses", nested(150000, "{}")); }, "code",
       "PGRST102"},
      {"REST update",
       [&] {
         return api.patch("/rest/v1/expenses?id=eq.none", R"({"note":)" + nested(20000) + "}");
       },
       "code", "PGRST102"},
      {"just past the limit", [&] { return api.post("/rest/v1/expenses", nested(33, "{}")); },
       "code", "PGRST102"},
      {"brackets inside strings do not count",
       [&] {
         // The 5000 brackets are text inside a JSON string. The expected 23502 is PostgreSQL's
         // not-null violation, which shows that the body got past the nesting check and reached
         // the database.
         return api.post("/rest/v1/expenses", R"({"note":")" + std::string(5000, '[') + R"("})");
       },
       "code", "23502"},
  };
  for (const auto& c : cases) {
    auto r = c.send();
    EXPECT_EQ(r.status, 400) << c.name << ": " << r.body.substr(0, 300);
    // The json() default makes a missing field compare as null, and a code that is not a string
    // simply compares unequal instead of throwing.
    EXPECT_EQ(r.json.value(c.code_field, json()), c.code)
        << c.name << ": " << r.body.substr(0, 300);
    // Stops at the first case that kills the server; the later ones would fail for that reason and
    // hide the culprit.
    ASSERT_EQ(anon.raw_get("/health", {}).status, 200) << "server gone after " << c.name;
  }
}

TEST_F(Hardening, InternalDatabaseFailuresAnswerAGenericError) {
  // An id too large for its index fails inside PostgreSQL, whose message tells how the
  // index is built and what the server's limits are.
  Api api(user_->access_token);
  json row = {{"id", random_text(12000)},
              {"amount", 1},
              {"currency", "MAD"},
              {"item", "Big"},
              {"date", "2026-01-01"}};
  auto r = api.post("/rest/v1/expenses", row.dump());
  EXPECT_EQ(r.status, 500) << r.body;
  // On a non-const object operator[] adds a missing key as null, so a hint that is absent passes
  // as well as one that is null.
  EXPECT_TRUE(r.json["hint"].is_null()) << r.body;
  EXPECT_TRUE(r.json["details"].is_null()) << r.body;
  for (std::string internal : {"index", "bytes", "btree", "expenses_pkey", "maximum"})
    EXPECT_EQ(r.body.find(internal), std::string::npos) << r.body;
}

// Every body here is valid JSON with a value of the wrong type, so the parser accepts it and the
// failure has to be caught where the field is read.
TEST_F(Hardening, WrongJsonTypesAnswer400InTheAuthShape) {
  struct Case {
    std::string path, body;
  } cases[] = {
      {"/auth/v1/otp", R"({"email":123})"},
      {"/auth/v1/otp", R"({"email":"x@example.com","create_user":"yes"})"},
      {"/auth/v1/otp", R"({"email":"x@example.com","data":[1]})"},
      {"/auth/v1/otp",
       R"({"email":"x@example.com","code_challenge":{"a":1},"code_challenge_method":"s256"})"},
      {"/auth/v1/token?grant_type=refresh_token", R"({"refresh_token":123})"},
      {"/auth/v1/token?grant_type=pkce", R"({"auth_code":["a"],"code_verifier":"v"})"},
      {"/auth/v1/token?grant_type=pkce", R"({"auth_code":"a","code_verifier":false})"},
      {"/auth/v1/verify", R"({"token_hash":"abc","type":null})"},
      {"/auth/v1/verify", R"({"token_hash":7,"type":"magiclink"})"},
  };
  for (const auto& c : cases) {
    auto r = Api().post(c.path, c.body);
    EXPECT_EQ(r.status, 400) << c.path << " " << c.body << ": " << r.body;
    // Here "code" is the numeric HTTP status, while "error_code" holds the name; the REST routes
    // put a string in "code".
    EXPECT_EQ(r.json.value("code", 0), 400) << c.body;
    EXPECT_FALSE(r.json.value("error_code", "").empty()) << c.body;
    EXPECT_FALSE(r.json.value("msg", "").empty()) << c.body;
    // type_error is how nlohmann::json names its conversion exceptions, so finding it in a header
    // would mean exception text had leaked out.
    for (const auto& [name, value] : r.headers)
      EXPECT_EQ(value.find("type_error"), std::string::npos) << name << ": " << value;
  }
}

TEST_F(Hardening, ApiAnswersAreWholeAndCarryACode) {
  Api api(user_->access_token);
  ASSERT_EQ(api.post("/rest/v1/expenses", json{{"id", "whole-1"},
                                               {"amount", 3},
                                               {"currency", "MAD"},
                                               {"item", "Tea"},
                                               {"date", "2026-02-01"}}
                                              .dump())
                .status,
            201);
  // Asks for six bytes of the answer. The server has to ignore that and send status 200 with the
  // full array, since a slice would not parse as JSON.
  auto ranged = api.get("/rest/v1/expenses?select=*&id=eq.whole-1", {{"Range", "bytes=0-5"}});
  EXPECT_EQ(ranged.status, 200);
  ASSERT_TRUE(ranged.json.is_array()) << ranged.body;
  EXPECT_EQ(ranged.json.size(), 1u);

  // The requests are sent while this array is being built; the loop below only checks the replies.
  // The row whole-1 must therefore exist by now.
  struct Case {
    std::string name;
    Reply reply;
    int status;
    std::string code;
  } cases[] = {
      {"PUT on a table", api.put("/rest/v1/expenses?id=eq.whole-1", "{}"), 405, "PGRST117"},
      {"no such route", api.get("/rest/v2/expenses"), 404, "not_found"},
      {"star with an embed", api.get("/rest/v1/expenses?select=*,categories(name)"), 400,
       "PGRST100"},
      {"star with an unknown column", api.get("/rest/v1/expenses?select=*,nosuch"), 400, "42703"},
      {"NUL in a filter value", api.get("/rest/v1/expenses?item=eq.Tea%00junk"), 400, "22021"},
      {"NUL in an e-mail", Api().post("/auth/v1/otp", R"({"email":"a\u0000@example.com"})"), 400,
       ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.reply.status, c.status) << c.name << ": " << c.reply.body;
    // An empty code means that only the status is checked for that case.
    if (!c.code.empty()) {
      EXPECT_EQ(c.reply.json.value("code", ""), c.code) << c.name << ": " << c.reply.body;
    }
  }
}

// Neither Content-Length nor Transfer-Encoding is sent. A server that read until the peer closed
// would hang here, because RawClient keeps its side open while it waits.
TEST_F(Hardening, RequestsWithoutALengthHaveNoBodyAndAnswerAtOnce) {
  for (std::string method : {"POST", "PATCH", "DELETE"}) {
    RawClient raw;
    ASSERT_TRUE(raw.connected());
    raw.send(method + " /rest/v1/expenses?id=eq.nothing HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " +
             kKey + "\r\nAuthorization: Bearer " + user_->access_token + "\r\n\r\n");
    // With no `closed` argument, receive returns once the announced length is in, so a connection
    // kept alive does not use up the whole bound.
    std::string answer = raw.receive(std::chrono::milliseconds(2500));
    ASSERT_FALSE(answer.empty()) << method << " got no answer in time";
    // The false argument yields a discarded value instead of an exception, which the DELETE case
    // needs when its answer has no body.
    auto body = json::parse(answer.substr(answer.find("\r\n\r\n") + 4), nullptr, false);
    // DELETE needs no body and its filter matches no row, so it succeeds. POST and PATCH have to
    // refuse the empty body.
    if (method == "DELETE") {
      EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 204") << answer;
    } else {
      EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 400") << answer;
      EXPECT_EQ(body.value("code", ""), "PGRST102") << answer;
    }
  }
}

TEST_F(Hardening, AMalformedLengthIsRefusedAtOnceInTheAreasShape) {
  struct Case {
    std::string path, length, code_member;
  };
  const std::vector<Case> cases = {
      {"/rest/v1/expenses", "-1", "code"},
      {"/rest/v1/expenses", "12abc", "code"},
      {"/rest/v1/expenses", "99999999999999999999", "code"},
      {"/functions/v1/ai-process", "-1", "code"},
      {"/auth/v1/otp", "1e3", "error_code"},
      {"/api/support", "-1", "code"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + c.length);
    RawClient raw;
    ASSERT_TRUE(raw.connected());
    raw.send("POST " + c.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + kKey +
             "\r\nAuthorization: Bearer " + user_->access_token +
             "\r\nContent-Type: application/json\r\nContent-Length: " + c.length + "\r\n\r\n");
    // Well inside the 5 s a worker once waited for a body of that "length".
    std::string answer = raw.receive(std::chrono::milliseconds(2000));
    ASSERT_FALSE(answer.empty()) << "no answer in time";
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 400") << answer;
    auto body = json::parse(answer.substr(answer.find("\r\n\r\n") + 4), nullptr, false);
    EXPECT_EQ(body.value(c.code_member, ""), "bad_content_length") << answer;
  }
}

TEST_F(Hardening, SlowClientsAreCutAtTheirDeadlineAndDoNotStarveOthers) {
  // More trickling clients than the old fixed pool had workers; each sends one byte
  // of its request line at a time, well inside any per-read time-out.
  constexpr int kSlow = 12;
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < kSlow; ++i) {
    slow.push_back(std::make_unique<RawClient>());
    ASSERT_TRUE(slow.back()->connected());
    slow.back()->send("G");
  }
  std::atomic<bool> trickling = true;
  // The text after "G" is 46 bytes and one goes out every 300 ms, so it would last about 14
  // seconds; endless x's then extend the X-Slow value. The blank line that ends a request head
  // never comes.
  std::thread trickle([&] {
    std::string rest = "ET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    for (std::size_t i = 0; trickling; ++i) {
      for (auto& c : slow) c->send(std::string(1, i < rest.size() ? rest[i] : 'x'));
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  });

  httplib::Client quick("127.0.0.1", kHttpPort);
  quick.set_read_timeout(3, 0);
  quick.set_connection_timeout(3, 0);
  auto health = quick.Get("/health");
  // The Result is false when no answer arrived, so it is tested before the status is read. The
  // check must not be an ASSERT: returning early would destroy a running std::thread and terminate
  // the process.
  EXPECT_TRUE(health && health->status == 200) << "a quick client waited behind slow ones";

  // The harness runs the server with a 2-second header deadline.
  int cut = 0;
  for (auto& c : slow) {
    bool closed = false;
    // Reading here while the other thread sends is fine, as a socket carries both directions
    // independently. Six seconds leaves room beyond the 2-second deadline.
    c->receive(std::chrono::milliseconds(6000), &closed);
    cut += closed;
  }
  // The thread uses `slow` and this flag by reference, so it has to be stopped and joined before
  // they go out of scope.
  trickling = false;
  trickle.join();
  EXPECT_EQ(cut, kSlow) << "slow clients kept their connections past the header deadline";
}

TEST_F(Hardening, ABurstOfConcurrentClientsIsServedInFull) {
  constexpr int kClients = 16, kRounds = 6;
  // Shared by the client threads, hence atomic; it is read only after they have been joined.
  std::atomic<int> failures = 0;
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    // `c` is captured by value because the loop changes it while the threads run.
    clients.emplace_back([&, c] {
      Api api(user_->access_token);
      for (int i = 0; i < kRounds; ++i) {
        // Client and round numbers make each id distinct, burst-0-0 to burst-15-5, so no upsert
        // overwrites another's row.
        json row = json::array({{{"id", "burst-" + std::to_string(c) + "-" + std::to_string(i)},
                                 {"user_id", user_->user_id},
                                 {"amount", 1 + i},
                                 {"currency", "MAD"},
                                 {"item", "Burst"},
                                 {"date", "2026-03-01"},
                                 {"deleted_at", nullptr}}});
        auto up = api.post(
            "/rest/v1/expenses?on_conflict=id&columns=%22id%22,%22user_id%22,%22amount%22,"
            "%22currency%22,%22item%22,%22date%22,%22deleted_at%22",
            row.dump(), {{"Prefer", "resolution=merge-duplicates"}});
        auto read = api.get("/rest/v1/expenses?select=*&deleted_at=is.null&order=date.desc");
        if (up.status != 201 || read.status != 200 || !read.json.is_array()) ++failures;
      }
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(failures, 0);
  auto stored = sql("SELECT count(*) FROM public.expenses WHERE id LIKE 'burst-%'");
  // The count comes back as text: 16 clients times 6 rounds must give "96". This catches a write
  // that was answered 201 but not stored.
  EXPECT_EQ(stored.rows[0][0], std::to_string(kClients * kRounds));
}

TEST_F(Hardening, APostgresRestartCostsNoRequest) {
  // Fill the pool with idle connections, then restart PostgreSQL under them.
  std::vector<std::thread> warm;
  // The requests overlap so that the server has reason to open several database connections.
  for (int i = 0; i < 8; ++i)
    warm.emplace_back([&] { Api(user_->access_token).get("/rest/v1/expenses?select=id"); });
  for (auto& t : warm) t.join();

  // pg_ctl refuses to run as root, so in that case it is run as the postgres user.
  std::string as_pg = getuid() == 0 ? "runuser -u postgres -- " : "";
  // Fast mode drops open sessions instead of waiting for them, and -w returns once the server is
  // up again. What remains to be handled is the dead connections.
  std::string restart = as_pg + "/usr/lib/postgresql/15/bin/pg_ctl -D " + data_dir() +
                        "/pg -m fast -w restart >/dev/null 2>&1";
  ASSERT_EQ(std::system(restart.c_str()), 0);

  for (int i = 0; i < 10; ++i) {
    auto r = Api(user_->access_token).get("/rest/v1/expenses?select=id");
    EXPECT_EQ(r.status, 200) << "request " << i << ": " << r.body;
  }
  // Signing in exercises the auth routes after the restart as well.
  EXPECT_FALSE(sign_in(unique_email("after-restart")).access_token.empty());
}

TEST(DataFolder, LogsAreReadableByTheirOwnerOnly) {
  // The empty name checks the logs folder itself.
  for (std::string name : {"", "/backend.log", "/postgres.log"}) {
    struct stat st {};
    std::string path = data_dir() + "/logs" + name;
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
    // 077 selects the group and other bits: mode 0600 leaves 0, while 0640 leaves 040 and fails.
    EXPECT_EQ(st.st_mode & 077, 0u) << path;
  }
}

}  // namespace

namespace {

TEST(Daemons, TheServersKeepNoneOfTheirStartersDescriptors) {
  // `flock <file> backendctl start` must not leave the lock held by the servers it started.
  ASSERT_EQ(backendctl("stop"), 0);
  const std::string lock = data_dir() + "/start.lock";
  std::string said;
  // The third argument lands just before the backendctl path, so flock wraps the start. The lock
  // belongs to the open file that children inherit, and a server keeping that descriptor would
  // hold it after backendctl exits.
  ASSERT_EQ(backendctl("start", &said, "flock " + lock), 0) << said;
  // With -n flock fails at once if the lock is still held, instead of waiting.
  EXPECT_EQ(std::system(("flock -n " + lock + " true").c_str()), 0);
  // Shows the servers are running, so the lock was not free merely because they had died.
  EXPECT_EQ(Api().get("/health").status, 200);
}

}  // namespace
