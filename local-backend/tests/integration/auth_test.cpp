// The authentication service against a real PostgreSQL: e-mail links, the
// provider stand-in, PKCE, refresh rotation, sign-out, token expiry; plus CORS,
// the API-key gate and the control script.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "core/settings.hpp"
#include "harness.hpp"
#include "http/http.hpp"
#include "tokens/tokens.hpp"

using namespace harness;
using nlohmann::json;

namespace {

const std::string kCallback = "quibra%3A%2F%2Fauth%2Fcallback";

// The body of a request for a sign-in link, with a PKCE challenge by default. Tests of the flow
// without PKCE erase the two code_challenge fields, and create = false asks the server not to open
// an account for an unknown address.
json otp_body(const std::string& email, bool create = true) {
  return {{"email", email},
          {"data", json::object()},
          {"create_user", create},
          {"gotrue_meta_security", json::object()},
          {"code_challenge", kChallenge},
          {"code_challenge_method", "s256"}};
}

// Cuts the scheme, host and port off a mailed link, leaving what Api expects. The link must
// contain /auth/v1/: otherwise find() gives npos and substr() throws.
std::string path_of(const std::string& url) {
  return url.substr(url.find("/auth/v1/"));
}

// Asks for a link, clicks it, and returns the code it redirected with.
std::string code_by_mail(const std::string& email) {
  Api api;
  EXPECT_EQ(api.post("/auth/v1/otp?redirect_to=" + kCallback, otp_body(email).dump()).status, 200);
  auto mails = mailbox_for(email);
  // An empty code tells the caller that no mail arrived; back() on an empty list would be
  // undefined.
  if (mails.empty()) return "";
  auto clicked = api.raw_get(path_of(mails.back()["link"]), {});
  // The redirect is read, not followed: its target is an app address that only the Location header
  // can show.
  return query_param(clicked.header("Location"), "code");
}

// The default verifier is the one that belongs to the challenge in otp_body; a test passes another
// to see the exchange refused.
Reply exchange_code(const std::string& code, const std::string& verifier = kVerifier) {
  return Api().post("/auth/v1/token?grant_type=pkce",
                    json{{"auth_code", code}, {"code_verifier", verifier}}.dump());
}

// The port lets the same helper reach the second server that ShortLivedTokens starts.
Reply refresh(const std::string& token, int port = kHttpPort) {
  return Api("", port).post("/auth/v1/token?grant_type=refresh_token",
                            json{{"refresh_token", token}}.dump());
}

// Follows the whole path once: ask for a link, read it from the mailbox, click it, trade the code
// for a session, then use the access token. Each step takes its input from the answer before it,
// so the essential checks are fatal.
TEST(EmailLink, MailboxLinkAndPkceExchangeMakeASession) {
  std::string email = unique_email("link");
  Api api;
  auto sent = api.post("/auth/v1/otp?redirect_to=" + kCallback, otp_body(email).dump());
  ASSERT_EQ(sent.status, 200) << sent.body;
  // The answer is an empty object: it gives away neither the link nor a session, which are reached
  // only through the mailbox.
  EXPECT_EQ(sent.json, json::object());

  auto mails = mailbox_for(email);
  ASSERT_EQ(mails.size(), 1u);
  const json& mail = mails[0];
  EXPECT_EQ(mail["to"], email);
  EXPECT_FALSE(mail["subject"].get<std::string>().empty());
  EXPECT_FALSE(mail["created_at"].get<std::string>().empty());
  EXPECT_EQ(mail["redirect_to"], "quibra://auth/callback");
  std::string link = mail["link"];
  // rfind with position 0 can match only at the very start, so comparing the result with 0 is a
  // "starts with" test. It is used this way throughout these tests.
  EXPECT_EQ(link.rfind("http://127.0.0.1:" + std::to_string(kHttpPort) + "/auth/v1/verify?", 0), 0u)
      << link;
  auto page = api.raw_get("/mailbox", {});
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find(email), std::string::npos);

  // raw_get sends just the headers it is given, here none, as a browser opening a link from a mail
  // would. The link must therefore work without an API key.
  auto clicked = api.raw_get(path_of(link), {});
  ASSERT_EQ(clicked.status, 303);
  std::string location = clicked.header("Location");
  EXPECT_EQ(location.rfind("quibra://auth/callback?code=", 0), 0u) << location;

  auto session = exchange_code(query_param(location, "code"));
  ASSERT_EQ(session.status, 200) << session.body;
  for (const char* field :
       {"access_token", "refresh_token", "token_type", "expires_in", "expires_at", "user"})
    EXPECT_TRUE(session.json.contains(field)) << field;
  EXPECT_EQ(session.json["token_type"], "bearer");
  EXPECT_EQ(session.json["expires_in"], 3600);
  // expires_at is an absolute time in seconds, one hour ahead. The 30 seconds of slack either way
  // cover the time between issuing the token and this comparison.
  EXPECT_NEAR(session.json["expires_at"].get<double>(), quibra::tokens::now_seconds() + 3600, 30);
  EXPECT_EQ(session.json["user"]["email"], email);

  auto me = Api(session.json["access_token"]).get("/auth/v1/user");
  ASSERT_EQ(me.status, 200) << me.body;
  EXPECT_EQ(me.json["id"], session.json["user"]["id"]);
  EXPECT_EQ(me.json["email"], email);
}

TEST(EmailLink, WithoutPkceTheSessionTravelsInTheFragment) {
  std::string email = unique_email("implicit");
  // Without a challenge there is no verifier to wait for, so clicking the link hands over the
  // tokens directly instead of a code.
  json body = otp_body(email);
  body.erase("code_challenge");
  body.erase("code_challenge_method");
  ASSERT_EQ(Api()
                .post("/auth/v1/otp?redirect_to=http%3A%2F%2Flocalhost%3A3000%2Fauth%2Fcallback",
                      body.dump())
                .status,
            200);
  auto clicked = Api().raw_get(path_of(mailbox_for(email).back()["link"]), {});
  ASSERT_EQ(clicked.status, 303);
  std::string location = clicked.header("Location");
  // The tokens come after '#', the part of an address that a browser keeps to itself and does not
  // send to the web server.
  EXPECT_EQ(location.rfind("http://localhost:3000/auth/callback#", 0), 0u) << location;
  std::string access = query_param(location, "access_token");
  EXPECT_FALSE(query_param(location, "refresh_token").empty());
  EXPECT_EQ(Api(access).get("/auth/v1/user").json["email"], email);
}

// Each row plays a list of verifiers against one fresh code. The first row matters most: a wrong
// verifier uses up the code, so even the right one then gets 404, and a verifier cannot be found
// by trying several.
TEST(EmailLink, CodesAreRefusedWhenWrongReusedOrOld) {
  struct Case {
    std::string name;
    bool age_code;
    std::vector<std::string> attempts;  // verifiers tried in turn
    // Matched to attempts by index, so both lists need the same length.
    std::vector<int> statuses;
    std::string last_error;
  } cases[] = {
      {"wrong verifier, then the right one",
       false,
       {"x" + std::string(kVerifier), kVerifier},
       {400, 404},
       "flow_state_not_found"},
      {"used twice", false, {kVerifier, kVerifier}, {200, 404}, "flow_state_not_found"},
      {"expired", true, {kVerifier}, {400}, "flow_state_expired"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string code = code_by_mail(unique_email("code"));
    ASSERT_FALSE(code.empty());
    // The row is made an hour older instead of waiting for it to expire. The table holds the
    // SHA-256 of the code and not the code itself, so the row is looked up by that hash.
    if (c.age_code)
      sql("UPDATE auth.flow_states SET code_issued_at = now() - interval '1 hour' WHERE "
          "auth_code_hash = $1",
          {quibra::tokens::sha256_hex(code)});
    Reply r;
    for (std::size_t i = 0; i < c.attempts.size(); ++i) {
      r = exchange_code(code, c.attempts[i]);
      EXPECT_EQ(r.status, c.statuses[i]) << r.body;
    }
    // r holds the reply to the last attempt, so the error code is checked for that one alone;
    // earlier attempts are checked by status.
    EXPECT_EQ(r.json["error_code"], c.last_error) << r.body;
  }
}

TEST(EmailLink, UsedOldOrUnknownLinksReturnWithAnError) {
  std::string email = unique_email("stale");
  Api api;
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(api.post("/auth/v1/otp?redirect_to=" + kCallback, otp_body(email).dump()).status,
              200);
  auto mails = mailbox_for(email);
  // Both requests must leave their own mail, since one link is about to be used up and the other
  // made too old.
  ASSERT_EQ(mails.size(), 2u);
  std::string used = path_of(mails[0]["link"]);
  std::string old = path_of(mails[1]["link"]);
  ASSERT_EQ(api.raw_get(used, {}).status, 303);
  // The token_hash shown in the mailbox is the value stored in the table, so it finds the second
  // link's row directly.
  sql("UPDATE auth.one_time_tokens SET created_at = now() - interval '1 hour' WHERE token_hash = "
      "$1",
      {mails[1]["token_hash"].get<std::string>()});

  // A used, an old and an invented link must all give the same answer, so the page that receives
  // it cannot tell which of the three it was.
  for (const std::string& path :
       {used, old,
        std::string("/auth/v1/verify?token=nonsense&type=magiclink&redirect_to=") + kCallback}) {
    SCOPED_TRACE(path);
    auto r = api.raw_get(path, {});
    ASSERT_EQ(r.status, 303);
    std::string location = r.header("Location");
    EXPECT_EQ(location.rfind("quibra://auth/callback?", 0), 0u) << location;
    // With PKCE the error travels in the query, where the code would have been, so the app looks
    // in one place for both outcomes.
    EXPECT_EQ(query_param(location, "error"), "access_denied");
    EXPECT_EQ(query_param(location, "error_code"), "otp_expired");
    EXPECT_TRUE(query_param(location, "code").empty());
  }
  // An unknown link with a foreign return address is not redirected at all.
  auto foreign = api.raw_get(
      "/auth/v1/verify?token=nonsense&type=magiclink&redirect_to=https%3A%2F%2Fevil.example%2F",
      {});
  EXPECT_EQ(foreign.status, 403);
  EXPECT_TRUE(foreign.header("Location").empty());
}

TEST(EmailLink, RefusedRequestsSendNoMail) {
  struct Case {
    std::string name, redirect;
    json body;
    int status;
    std::string error_code;
  } cases[] = {
      {"no account and no sign-up", kCallback, otp_body("nobody.here@example.com", false), 422,
       "otp_disabled"},
      {"not an address", kCallback, otp_body("not-an-address"), 400, "validation_failed"},
      {"foreign return address", "https%3A%2F%2Fevil.example%2Fcb", otp_body("foreign@example.com"),
       400, "validation_failed"},
      {"lookalike loopback", "http%3A%2F%2F127.0.0.1.evil.example%2F",
       otp_body("lookalike@example.com"), 400, "validation_failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = Api().post("/auth/v1/otp?redirect_to=" + c.redirect, c.body.dump());
    EXPECT_EQ(r.status, c.status) << r.body;
    EXPECT_EQ(r.json["error_code"], c.error_code);
    // The JSON repeats the HTTP status as a number in code, while the name of the error is in
    // error_code.
    EXPECT_EQ(r.json["code"], c.status);
    // Every address in the table appears in no other test, so an empty mailbox really means that
    // this request sent nothing.
    EXPECT_TRUE(mailbox_for(c.body["email"]).empty());
  }
  // A refused request without sign-up must not leave an account behind either.
  EXPECT_TRUE(sql("SELECT 1 FROM auth.users WHERE email = 'nobody.here@example.com'").rows.empty());
}

TEST(EmailLink, TokenHashChecksOnceWithoutPkceAndNeverForAPkceLink) {
  // Without a code challenge the token hash alone signs in, once.
  std::string plain = unique_email("hash");
  json no_pkce = otp_body(plain);
  no_pkce.erase("code_challenge");
  no_pkce.erase("code_challenge_method");
  ASSERT_EQ(Api().post("/auth/v1/otp?redirect_to=" + kCallback, no_pkce.dump()).status, 200);
  // The hash is taken from the mail and posted directly, which signs in without visiting the link.
  // The same body is sent twice to show that it works once.
  json body = {{"token_hash", mailbox_for(plain).back()["token_hash"]},
               {"type", "magiclink"},
               {"gotrue_meta_security", json::object()}};
  auto first = Api().post("/auth/v1/verify", body.dump());
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.json["user"]["email"], plain);
  auto second = Api().post("/auth/v1/verify", body.dump());
  EXPECT_EQ(second.status, 403);
  EXPECT_EQ(second.json["error_code"], "otp_expired");

  // A link asked for with a challenge gives no session for its hash; the link itself
  // still leads back with a code, and only the verifier turns that into a session.
  std::string bound = unique_email("hash-pkce");
  ASSERT_EQ(Api().post("/auth/v1/otp?redirect_to=" + kCallback, otp_body(bound).dump()).status,
            200);
  auto mail = mailbox_for(bound).back();
  // Only the hash changes, so the different outcome is due to the challenge this link was asked
  // for with.
  body["token_hash"] = mail["token_hash"];
  auto refused = Api().post("/auth/v1/verify", body.dump());
  EXPECT_EQ(refused.status, 403) << refused.body;
  EXPECT_EQ(refused.json["error_code"], "flow_state_required");
  EXPECT_FALSE(refused.json.contains("access_token"));
  // The refused attempt above must not have used up the link: clicking it still gives a code, and
  // the exchange below still works.
  auto clicked = Api().raw_get(path_of(mail["link"]), {});
  std::string code = query_param(clicked.header("Location"), "code");
  ASSERT_FALSE(code.empty()) << clicked.header("Location");
  auto exchanged = exchange_code(code);
  ASSERT_EQ(exchanged.status, 200) << exchanged.body;
  EXPECT_EQ(exchanged.json["user"]["email"], bound);
}

// Reads the hidden flow id out of the provider page. Without a match it returns an empty string,
// which a caller should check before posting it.
std::string flow_of(const std::string& html) {
  std::smatch m;
  std::regex re("name=\"flow\" value=\"([0-9a-f-]+)\"");
  return std::regex_search(html, m, re) ? m[1].str() : "";
}

TEST(Provider, LocalPageContinuesWithACodeOrDeclinesWithAnError) {
  for (std::string provider : {"google", "apple"}) {
    SCOPED_TRACE(provider);
    std::string authorize = "/auth/v1/authorize?provider=" + provider +
                            "&redirect_to=" + kCallback + "&code_challenge=" + kChallenge +
                            "&code_challenge_method=s256";
    Api api;
    // Opening the page starts a flow, and its id is what ties the later decision to this challenge
    // and return address.
    auto page = api.raw_get(authorize, {});
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.body.find(">Continue<"), std::string::npos);
    EXPECT_NE(page.body.find(">Decline<"), std::string::npos);
    std::string flow = flow_of(page.body);
    ASSERT_FALSE(flow.empty());

    std::string email = unique_email(provider);
    // The decision is posted as a form, the way the page's own buttons would do it, so the e-mail
    // address has to be percent-encoded.
    auto go = api.form("/auth/v1/authorize/decision",
                       "flow=" + flow + "&decision=continue&name=Ada%20Lovelace&email=" +
                           quibra::http::url_encode(email));
    ASSERT_EQ(go.status, 303) << go.body;
    std::string code = query_param(go.header("Location"), "code");
    ASSERT_FALSE(code.empty()) << go.header("Location");
    // The same page cannot hand out a second code.
    EXPECT_EQ(api.form("/auth/v1/authorize/decision", "flow=" + flow + "&decision=continue&email=" +
                                                          quibra::http::url_encode(email))
                  .status,
              404);

    // The first code still works after the second decision was refused, so repeating the form does
    // no harm to a sign-in already under way.
    auto session = exchange_code(code);
    ASSERT_EQ(session.status, 200) << session.body;
    EXPECT_EQ(session.json["user"]["app_metadata"]["provider"], provider);
    EXPECT_EQ(session.json["user"]["user_metadata"]["full_name"], "Ada Lovelace");

    // The first flow is spent, so declining needs a new page. The same address gives a new flow
    // id.
    auto again = api.raw_get(authorize, {});
    auto no = api.form("/auth/v1/authorize/decision",
                       "flow=" + flow_of(again.body) + "&decision=decline");
    ASSERT_EQ(no.status, 303);
    std::string location = no.header("Location");
    EXPECT_EQ(location.rfind("quibra://auth/callback?", 0), 0u);
    EXPECT_EQ(query_param(location, "error"), "access_denied");
    EXPECT_FALSE(query_param(location, "error_description").empty());
    // Declining sends the browser back with an error, but there must be no code that could still
    // be exchanged.
    EXPECT_TRUE(query_param(location, "code").empty());
  }
}

TEST(Provider, AuthorizeRefusesUnknownProvidersAndForeignReturnAddresses) {
  struct Case {
    std::string name, query;
  } cases[] = {
      {"unknown provider",
       "provider=github&redirect_to=" + kCallback + "&code_challenge=c&code_challenge_method=s256"},
      {"foreign return address",
       "provider=google&redirect_to=https%3A%2F%2Fevil.example%2F&code_challenge=c&code_challenge_"
       "method=s256"},
      {"userinfo trick",
       "provider=google&redirect_to=http%3A%2F%2F127.0.0.1%3A3000%40evil.example%2F&code_challenge="
       "c&code_challenge_method=s256"},
      {"no challenge", "provider=google&redirect_to=" + kCallback},
  };
  for (const auto& c : cases) {
    auto r = Api().raw_get("/auth/v1/authorize?" + c.query, {});
    EXPECT_EQ(r.status, 400) << c.name;
    // A refusal here is answered on the spot. Redirecting with an error would mean sending the
    // browser to the very address that was not accepted.
    EXPECT_TRUE(r.header("Location").empty()) << c.name;
  }
}

TEST(Session, RefreshRotatesAndAnOldRefreshTokenFails) {
  Session s = sign_in(unique_email("rotate"));
  auto next = refresh(s.refresh_token);
  ASSERT_EQ(next.status, 200) << next.body;
  // Each refresh hands out a new refresh token and retires the one used, so a client must store
  // the new one before it refreshes again.
  EXPECT_NE(next.json["refresh_token"], s.refresh_token);
  EXPECT_EQ(next.json["user"]["id"], s.user_id);
  EXPECT_EQ(Api(next.json["access_token"]).get("/auth/v1/user").status, 200);

  auto reused = refresh(s.refresh_token);
  EXPECT_EQ(reused.status, 400);
  EXPECT_EQ(reused.json["error_code"], "refresh_token_already_used");
  // A token that was never issued gets a different error from one that was issued and already
  // used.
  EXPECT_EQ(refresh("made-up").json["error_code"], "refresh_token_not_found");
}

// The first sign-in is refreshed twice, giving a chain of three tokens. Presenting the first again
// must also end the third, which nobody has used, because the server cannot tell which holder of
// the chain is the rightful one.
TEST(Session, ReusingARotatedRefreshTokenRevokesTheTokensIssuedAfterIt) {
  std::string email = unique_email("reuse");
  Session stolen = sign_in(email);
  Session other = sign_in(email);  // another device of the same user
  auto second = refresh(stolen.refresh_token);
  ASSERT_EQ(second.status, 200) << second.body;
  auto third = refresh(second.json["refresh_token"]);
  ASSERT_EQ(third.status, 200) << third.body;

  auto reused = refresh(stolen.refresh_token);
  EXPECT_EQ(reused.status, 400);
  EXPECT_EQ(reused.json["error_code"], "refresh_token_already_used");
  // The newest token was never used, yet it gets the same error, since it was revoked along with
  // its chain.
  auto latest = refresh(third.json["refresh_token"]);
  EXPECT_EQ(latest.status, 400) << latest.body;
  EXPECT_EQ(latest.json["error_code"], "refresh_token_already_used");
  // The other sign-in has a chain of its own and must go on working; the damage stays within one
  // session.
  EXPECT_EQ(refresh(other.refresh_token).status, 200);
}

TEST(Session, GlobalLogoutEndsEverySessionLocalOnlyItsOwn) {
  std::string email = unique_email("logout");
  Session laptop = sign_in(email), phone = sign_in(email);
  // Shows that the second session worked before the logout, so its refusal afterwards means
  // something.
  ASSERT_EQ(Api(phone.access_token).get("/auth/v1/user").status, 200);
  auto out = Api(laptop.access_token).post("/auth/v1/logout?scope=global", "");
  EXPECT_EQ(out.status, 204) << out.body;
  for (const Session* s : {&laptop, &phone}) {
    auto me = Api(s->access_token).get("/auth/v1/user");
    // These access tokens have most of their hour left. They are refused because the server also
    // looks up the session behind the token, not just its signature and expiry.
    EXPECT_EQ(me.status, 403);
    EXPECT_EQ(me.json["error_code"], "session_not_found");
    EXPECT_EQ(refresh(s->refresh_token).status, 400);
  }

  // The global logout ended both earlier sessions, so the local case needs two new ones.
  Session one = sign_in(email), other = sign_in(email);
  EXPECT_EQ(Api(one.access_token).post("/auth/v1/logout?scope=local", "").status, 204);
  EXPECT_EQ(Api(one.access_token).get("/auth/v1/user").status, 403);
  EXPECT_EQ(Api(other.access_token).get("/auth/v1/user").status, 200);
}

// A second server on the same database whose tokens live one second.
class ShortLivedTokens : public ::testing::Test {
 protected:
  // Two above the shared server's port, so both can run at once; the busy-port test further down
  // uses three above.
  static constexpr int kPort = kHttpPort + 2;
  void SetUp() override {
    pid_ = fork();
    if (pid_ == 0) {
      // Set after the fork, so these values reach just the child and the test process keeps its
      // own. The final 1 overwrites what the child inherited.
      setenv("QUIBRA_BACKEND_PORT", std::to_string(kPort).c_str(), 1);
      setenv("QUIBRA_PG_PORT", std::to_string(kPgPort).c_str(), 1);
      setenv("QUIBRA_JWT_EXPIRY", "1", 1);
      setenv("PGPASSFILE", (data_dir() + "/pgpass").c_str(), 1);
      freopen("/dev/null", "w", stderr);
      execl(QUIBRA_BACKEND_BIN, "quibra-backend", nullptr);
      // Reached only when execl fails, as it does not return on success. _exit skips the exit
      // handlers and buffered output copied from the test process, which must run there once and
      // not here as well.
      _exit(127);
    }
    // Asks up to 100 times with 100 ms between, about ten seconds in all, and returns as soon as
    // the server answers.
    for (int i = 0; i < 100; ++i) {
      if (Api("", kPort).raw_get("/health", {}).status == 200) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    FAIL() << "second server did not start";
  }
  void TearDown() override {
    kill(pid_, SIGTERM);
    // Waiting after the signal collects the child and makes sure it has ended, so the port is free
    // before another test starts a server on it.
    waitpid(pid_, nullptr, 0);
  }
  pid_t pid_ = -1;
};

TEST_F(ShortLivedTokens, ExpiredAccessTokensAreRefusedAndRefreshStillWorks) {
  Session s = sign_in(unique_email("expiry"), kPort);
  ASSERT_FALSE(s.access_token.empty());
  EXPECT_EQ(s.record["expires_in"], 1);
  // Expiry is counted in whole seconds, so the wait is well over the one second of life and does
  // not depend on where within a second the token was issued.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  auto rows = Api(s.access_token, kPort).get("/rest/v1/settings?select=*");
  EXPECT_EQ(rows.status, 401);
  // The same expired token is reported in two ways: 401 with a PGRST code by the data routes, 403
  // with bad_jwt by the authentication routes. Clients may rely on either, so both are pinned.
  EXPECT_EQ(rows.json["code"], "PGRST303");
  auto me = Api(s.access_token, kPort).get("/auth/v1/user");
  EXPECT_EQ(me.status, 403);
  EXPECT_EQ(me.json["error_code"], "bad_jwt");
  // The refresh token does not share the short life of the access token, so a client that wakes up
  // late can still continue its session.
  auto renewed = refresh(s.refresh_token, kPort);
  ASSERT_EQ(renewed.status, 200) << renewed.body;
  // The renewed token also lives one second, so it has to be used at once.
  EXPECT_EQ(Api(renewed.json["access_token"], kPort).get("/rest/v1/settings?select=user_id").status,
            200);
}

TEST(Tokens, ForgedOrForeignTokensAreRefused) {
  Session s = sign_in(unique_email("forge"));
  // Gives the test the signing secret the server uses, which is needed to make a token whose
  // signature is right and whose role alone is wrong.
  quibra::Settings settings = quibra::settings_from_environment();
  auto now = quibra::tokens::now_seconds();
  // Valid in every respect if signed properly: a real user, the usual role and ten minutes to
  // live. So neither expiry nor a missing user can explain the refusals below.
  json claims = {
      {"sub", s.user_id}, {"role", "authenticated"}, {"aud", "authenticated"}, {"exp", now + 600}};
  json as_postgres = claims;
  // A correct signature is not enough: the role must also be one the service hands out, or a token
  // could choose its own database role.
  as_postgres["role"] = "postgres";
  struct Case {
    std::string name, token;
  } cases[] = {
      {"other secret", quibra::tokens::sign_jwt(claims, "not-the-secret")},
      {"a role it never issues", quibra::tokens::sign_jwt(as_postgres, settings.jwt_secret)},
      {"garbage", "abc.def.ghi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = Api(c.token).get("/rest/v1/expenses?select=*");
    EXPECT_EQ(r.status, 401) << r.body;
    EXPECT_EQ(r.json["code"], "PGRST301");
    EXPECT_EQ(Api(c.token).get("/auth/v1/user").status, 403);
  }
}

TEST(Gateway, ApiKeyIsRequiredOnApiRoutes) {
  Session s = sign_in(unique_email("key"));
  // All rows carry a valid access token, so the API key alone decides between 401 and 200. The
  // headers go through raw_get, which adds no key of its own.
  struct Case {
    std::string name;
    httplib::Headers headers;
    int status;
  } cases[] = {
      {"no key", {{"Authorization", "Bearer " + s.access_token}}, 401},
      {"wrong key",
       {{"apikey", "sb_publishable_wrong"}, {"Authorization", "Bearer " + s.access_token}},
       401},
      {"right key", {{"apikey", kKey}, {"Authorization", "Bearer " + s.access_token}}, 200},
  };
  for (const auto& c : cases) {
    // One data route and one authentication route, since the key must be checked in front of both.
    for (std::string path : {"/rest/v1/settings?select=user_id", "/auth/v1/user"}) {
      EXPECT_EQ(Api().raw_get(path, c.headers).status, c.status) << c.name << " " << path;
    }
  }
}

TEST(Gateway, CorsForTheHostAndLoopbackPagesOnly) {
  struct Case {
    std::string origin;
    bool allowed;
  } cases[] = {
      // which origins count is the unit tests' table; here, that the server applies it
      {"app://main", true},
      {"https://evil.example", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.origin);
    // The preflight a browser sends before a PATCH with these headers. It carries neither a key
    // nor a token, so it has to be answered before either is asked for.
    auto pre = Api().options("/rest/v1/expenses", {{"Origin", c.origin},
                                                   {"Access-Control-Request-Method", "PATCH"},
                                                   {"Access-Control-Request-Headers",
                                                    "apikey,authorization,content-type,prefer"}});
    EXPECT_EQ(pre.status, 204);
    // A foreign origin also gets 204, but without the allow header, and that absence is what makes
    // the browser block the call. A missing header reads as "" here.
    EXPECT_EQ(pre.header("Access-Control-Allow-Origin"), c.allowed ? c.origin : "");
    if (c.allowed) {
      std::string allowed_headers = pre.header("Access-Control-Allow-Headers");
      for (std::string h :
           {"apikey", "authorization", "content-type", "prefer", "accept", "accept-profile",
            "content-profile", "x-client-info", "range", "x-supabase-api-version"})
        EXPECT_NE(allowed_headers.find(h), std::string::npos) << h;
      EXPECT_NE(pre.header("Access-Control-Allow-Methods").find("PATCH"), std::string::npos);
    }
    auto get = Api().get("/rest/v1/expenses", {{"Origin", c.origin}});
    // The real request needs the header too, not just the preflight. The status does not matter
    // here, as no user is signed in.
    EXPECT_EQ(get.header("Access-Control-Allow-Origin"), c.allowed ? c.origin : "");
    if (c.allowed) {
      // Page scripts cannot read this response header from another origin unless it is listed as
      // exposed.
      EXPECT_NE(get.header("Access-Control-Expose-Headers").find("content-range"),
                std::string::npos);
    }
  }
}

TEST(Control, DemoSeedIsRepeatableAndTheAccountSignsIn) {
  std::string out;
  ASSERT_EQ(backendctl("seed-demo", &out), 0) << out;
  // Seeding a second time must replace the data or leave it alone, not add to it. The exact counts
  // of 4 further down would be 8 if rows were doubled.
  ASSERT_EQ(backendctl("seed-demo", &out), 0) << out;
  // expenses keeps user_id as text while the account id is a uuid, hence the cast in the join.
  auto count =
      sql("SELECT count(*) FROM public.expenses e JOIN auth.users u ON u.id::text = e.user_id"
          " WHERE u.email = 'demo@example.com'");
  EXPECT_GT(std::stoi(*count.rows[0][0]), 100);
  // Sign-up is switched off in this request, so a 200 proves that the seed itself created the
  // account.
  auto sent = Api().post("/auth/v1/otp?redirect_to=" + kCallback,
                         otp_body("demo@example.com", false).dump());
  ASSERT_EQ(sent.status, 200) << sent.body;
  Session demo = sign_in("demo@example.com");
  auto open_debts =
      Api(demo.access_token)
          .get(
              "/rest/v1/"
              "debts?select=id&deleted_at=is.null&order=is_settled.asc,due_date.asc.nullslast");
  EXPECT_EQ(open_debts.json.size(), 4u);
  auto recurring =
      Api(demo.access_token)
          .get("/rest/v1/recurring_expenses?select=id&order=is_active.desc,next_due_date.asc");
  EXPECT_EQ(recurring.json.size(), 4u);
}

TEST(Control, StartIsIdempotentAndBusyPortsAreReported) {
  std::string out;
  EXPECT_EQ(backendctl("status", &out), 0) << out;
  // The backend is already running, so a second start has to succeed without disturbing it; the
  // health check that follows confirms that it still answers.
  EXPECT_EQ(backendctl("start", &out), 0) << out;
  EXPECT_EQ(Api().raw_get("/health", {}).status, 200);
  // With -tA, psql prints the bare value without heading or padding, so the output is just the
  // number and a line break and can be compared as text.
  EXPECT_EQ(backendctl("psql -tAc 'SELECT count(*) FROM quibra_meta.migrations'", &out), 0) << out;
  auto migrations = std::filesystem::path(QUIBRA_BACKENDCTL).parent_path() / "migrations";
  // Counts every entry in the folder next to the control script, so a stray file there fails this
  // test just as a migration that was not applied would.
  auto files = std::distance(std::filesystem::directory_iterator(migrations),
                             std::filesystem::directory_iterator());
  EXPECT_EQ(out, std::to_string(files) + "\n");

  // Another data folder on this run's busy PostgreSQL port must not start anything.
  char tmpl[] = "/tmp/quibra-backend-busy-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so tmpl must be a writable array and holds the
  // real path from here on.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  // The HTTP port is one of its own and only the PostgreSQL port is taken, so the clash must come
  // from that one. popen reads standard output alone, hence the redirection of the error text.
  std::string cmd = std::string("env QUIBRA_BACKEND_DATA=") + tmpl +
                    " QUIBRA_BACKEND_PORT=" + std::to_string(kHttpPort + 3) +
                    " QUIBRA_PG_PORT=" + std::to_string(kPgPort) + " " + QUIBRA_BACKENDCTL +
                    " start 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[4096];
  std::string said;
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) said.append(buf, n);
  // Called after reading to the end, so the command cannot block on a full pipe. The result is a
  // wait status, from which WEXITSTATUS takes the exit code.
  int status = pclose(p);
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_NE(said.find("in use"), std::string::npos) << said;
  std::filesystem::remove_all(tmpl);
}

}  // namespace

namespace {

TEST(Storage, ServesTheReleaseFeedAndRefusesPathsOutOfTheFolder) {
  std::filesystem::path releases = std::filesystem::path(data_dir()) / "storage" / "releases";
  // The unnamed stream is closed at the end of the statement, so the content is on disk before the
  // first request asks for it.
  std::ofstream(releases / "latest.json") << R"({"version":"1.2.0"})";
  // Lies two levels above the releases folder, exactly where ../../pg-secret.txt leads, so a path
  // that slipped through would find a real file and not just a 404.
  std::ofstream(std::filesystem::path(data_dir()) / "pg-secret.txt") << "secret";
  // The same climb is tried with plain dots, with encoded dots and with encoded slashes, so the
  // path has to be checked after decoding. The last row climbs from the bucket name itself.
  struct Case {
    std::string path;
    int status;
  } cases[] = {
      {"/storage/v1/object/public/releases/latest.json", 200},
      {"/storage/v1/object/public/releases/missing.json", 404},
      {"/storage/v1/object/public/releases/../../pg-secret.txt", 400},
      {"/storage/v1/object/public/releases/%2e%2e/%2e%2e/pg-secret.txt", 400},
      {"/storage/v1/object/public/releases/..%2f..%2fpg-secret.txt", 400},
      {"/storage/v1/object/public/..", 400},
  };
  for (const auto& c : cases) {
    auto r = Api().raw_get(c.path, {});
    EXPECT_EQ(r.status, c.status) << c.path;
    // Looks for the content of the file, but as the word is also in the requested path, an error
    // message that repeats the path would fail here too.
    EXPECT_EQ(r.body.find("secret"), std::string::npos) << c.path;
  }
  auto feed = Api().raw_get("/storage/v1/object/public/releases/latest.json", {});
  EXPECT_EQ(feed.json["version"], "1.2.0");
  // The type has to follow from the file name, as nothing else was stored with the feed.
  EXPECT_EQ(feed.header("Content-Type"), "application/json");
}

}  // namespace
