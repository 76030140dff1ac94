/*
 * Gives a test binary one backend of its own and the means to reach it. A GoogleTest environment,
 * registered while globals are initialised, makes a temporary folder and starts the backend there;
 * the folder's path in g_data_dir is then shared by backendctl() and sql(), so neither is useful
 * before SetUp() has run. Api methods add headers, send through a new client and turn the result
 * into a Reply. sign_in() builds on Api and mailbox_for() to produce the tokens that tests pass to
 * later Api objects.
 */
#include "harness.hpp"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

#include "http/http.hpp"

namespace harness {
namespace {

std::string g_data_dir;

// Wraps a string in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again, so it's becomes 'it'\''s'.
std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

Reply to_reply(const httplib::Result& r) {
  Reply out;
  // When no response arrived, the Reply keeps status 0 and null json, so a status check fails
  // instead of the test crashing.
  if (!r) return out;
  out.status = r->status;
  out.body = r->body;
  out.headers = r->headers;
  // With exceptions off, an empty or non-JSON body gives a discarded value, for which is_object()
  // and contains() are false.
  out.json = nlohmann::json::parse(r->body, nullptr, false);
  return out;
}

httplib::Client client(int port) {
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(30, 0);
  return c;
}

httplib::Headers merged(httplib::Headers base, const httplib::Headers& extra) {
  // Erasing comes in a loop of its own: headers are a multimap, so erasing and inserting in one
  // pass would drop the first of two extra values that share a name.
  for (const auto& [k, v] : extra) {
    base.erase(k);
  }
  for (const auto& kv : extra) base.insert(kv);
  return base;
}

// Starts the private backend before the first test and stops it after the last.
class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array, not a pointer
    // to a literal.
    char tmpl[] = "/tmp/quibra-backend-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    g_data_dir = tmpl;
    // Short enough that the slow-client test sees the server hang up on its clients.
    setenv("QUIBRA_HTTP_HEADER_DEADLINE_MS", "2000", 1);
    // The smallest Whisper model hears offline, as fetched by ctest's whisper_tiny fixture.
    setenv("QUIBRA_SPEECH_MODEL", "openai/whisper-tiny", 0);
    // The variables above must be set by now, since the command started by backendctl() inherits
    // this process's environment. The speech model is set without overwriting, so a value from the
    // caller wins.
    std::string out;
    if (backendctl("start", &out) != 0) {
      // Nothing can run without the backend; stop here with a failing status.
      std::fprintf(stderr, "could not start the test backend:\n%s\n", out.c_str());
      backendctl("stop");
      std::filesystem::remove_all(g_data_dir);
      std::exit(1);
    }
    wait_for_speech();
  }

  // The model loads in the background after the server answers; recordings wait for it.
  static void wait_for_speech() {
    // A test that watches the preparation itself asks not to.
    if (const char* wait = std::getenv("QUIBRA_TEST_WAIT_FOR_SPEECH");
        wait && std::string(wait) == "0")
      return;
    // Polls every 100 ms for 1200 rounds, about two minutes plus request time, then lets the tests
    // go on regardless. An unreachable server or a reply without a speech stage gives an empty
    // stage, which ends the wait at once.
    for (int i = 0; i < 1200; ++i) {
      auto health = Api().raw_get("/health", {});
      std::string stage = health.json.is_object() && health.json.contains("speech")
                              ? health.json["speech"].value("stage", "")
                              : "";
      if (stage != "fetching" && stage != "loading") return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // Stops the backend before deleting the folder it works in. The error_code overload keeps a
  // failed deletion from throwing.
  void TearDown() override {
    std::string out;
    EXPECT_EQ(backendctl("stop", &out), 0) << out;
    std::error_code ec;
    std::filesystem::remove_all(g_data_dir, ec);
  }
};

// Registration has to happen before RUN_ALL_TESTS, hence a global initialiser. GoogleTest takes
// ownership of the object, so nothing here deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

const std::string& data_dir() {
  return g_data_dir;
}

int backendctl(const std::string& command, std::string* output, const std::string& extra_env) {
  // extra_env and command go in unquoted, so each may hold several words; callers must quote
  // special characters themselves. extra_env follows the fixed assignments, so it can override
  // them. stderr is merged into the captured output.
  std::string cmd = "env QUIBRA_BACKEND_DATA=" + shell_quote(g_data_dir) +
                    " QUIBRA_BACKEND_PORT=" + std::to_string(kHttpPort) +
                    " QUIBRA_PG_PORT=" + std::to_string(kPgPort) +
                    " QUIBRA_BACKEND_BIN=" + shell_quote(QUIBRA_BACKEND_BIN) + " " + extra_env +
                    " " + shell_quote(QUIBRA_BACKENDCTL) + " " + command + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  std::string out;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // The pipe is read to its end first, so a command with much output cannot block on a full pipe
  // while pclose waits for it.
  int status = pclose(p);
  if (output) *output = out;
  // -1 stands for a command that could not be started or did not exit normally; otherwise this is
  // its own exit code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Reply::header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? "" : it->second;
}

httplib::Headers Api::base(bool write) const {
  // Without a bearer token the key serves as one, which is how a signed-out client calls.
  httplib::Headers h = {{"apikey", kKey},
                        {"Authorization", "Bearer " + (bearer_.empty() ? kKey : bearer_)}};
  // The schema is named in Content-Profile for writes and in Accept-Profile for reads; del()
  // counts as a write although it has no body.
  if (write) {
    h.insert({"Content-Profile", "public"});
  } else {
    h.insert({"Accept-Profile", "public"});
  }
  return h;
}

Reply Api::get(const std::string& path, httplib::Headers extra) const {
  return to_reply(client(port_).Get(path, merged(base(false), extra)));
}
Reply Api::post(const std::string& path, const std::string& body, httplib::Headers extra) const {
  return to_reply(client(port_).Post(path, merged(base(true), extra), body, "application/json"));
}
Reply Api::patch(const std::string& path, const std::string& body, httplib::Headers extra) const {
  return to_reply(client(port_).Patch(path, merged(base(true), extra), body, "application/json"));
}
Reply Api::put(const std::string& path, const std::string& body, httplib::Headers extra) const {
  return to_reply(client(port_).Put(path, merged(base(true), extra), body, "application/json"));
}
Reply Api::del(const std::string& path, httplib::Headers extra) const {
  return to_reply(client(port_).Delete(path, merged(base(true), extra)));
}
// Sends none of the base() headers, as do options() and raw_get(), so a test controls exactly what
// the server sees.
Reply Api::form(const std::string& path, const std::string& body) const {
  return to_reply(client(port_).Post(path, body, "application/x-www-form-urlencoded"));
}
Reply Api::options(const std::string& path, const httplib::Headers& headers) const {
  return to_reply(client(port_).Options(path, headers));
}
Reply Api::raw_get(const std::string& path, const httplib::Headers& headers) const {
  return to_reply(client(port_).Get(path, headers));
}

std::string unique_email(const std::string& tag) {
  static int n = 0;
  // The process id separates runs and the counter separates calls, so one tag can be used
  // repeatedly without meeting an existing account.
  return tag + "." + std::to_string(::getpid()) + "." + std::to_string(++n) + "@example.com";
}

nlohmann::json mailbox_for(const std::string& email, int port) {
  auto r = Api("", port).raw_get("/mailbox.json?to=" + quibra::http::url_encode(email), {});
  return r.json;
}

std::string query_param(const std::string& url, const std::string& name) {
  std::smatch m;
  // The name goes into the pattern as it is, so it must hold no regex characters. '#' is accepted
  // before it because a redirect may carry values in the fragment.
  std::regex re("[?&#]" + name + "=([^&#]*)");
  if (!std::regex_search(url, m, re)) return "";
  std::string in = m[1].str(), out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    // Decodes %XX only when two characters follow, so a%2Bb gives a+b while a lone % at the end
    // stays. A plain + becomes a space.
    if (in[i] == '%' && i + 2 < in.size()) {
      out += static_cast<char>(std::stoi(in.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += in[i] == '+' ? ' ' : in[i];
    }
  }
  return out;
}

Session sign_in(const std::string& email, int port) {
  Api api("", port);
  nlohmann::json otp = {{"email", email},
                        {"data", nlohmann::json::object()},
                        {"create_user", true},
                        {"gotrue_meta_security", nlohmann::json::object()},
                        {"code_challenge", kChallenge},
                        {"code_challenge_method", "s256"}};
  auto sent = api.post("/auth/v1/otp?redirect_to=quibra%3A%2F%2Fauth%2Fcallback", otp.dump());
  EXPECT_EQ(sent.status, 200) << sent.body;
  auto mails = mailbox_for(email, port);
  EXPECT_FALSE(mails.empty());
  // EXPECT does not leave the function, so failures return an empty Session. Its empty token would
  // make Api fall back to the key.
  if (mails.empty()) return {};
  std::string link = mails.back()["link"];
  // Drops scheme and host from the mailed link, so the click goes to the port under test.
  auto path = link.substr(link.find("/auth/v1/verify"));
  auto clicked = api.raw_get(path, {});
  // The client does not follow redirects by default, which leaves the Location header and its code
  // readable here.
  EXPECT_EQ(clicked.status, 303);
  std::string code = query_param(clicked.header("Location"), "code");
  EXPECT_FALSE(code.empty()) << clicked.header("Location");
  // The exchange works only with the verifier whose challenge went out with the otp request, so
  // kVerifier and kChallenge must change together.
  auto exchanged =
      api.post("/auth/v1/token?grant_type=pkce",
               nlohmann::json{{"auth_code", code}, {"code_verifier", kVerifier}}.dump());
  EXPECT_EQ(exchanged.status, 200) << exchanged.body;
  if (exchanged.status != 200) return {};
  return Session{exchanged.json["access_token"], exchanged.json["refresh_token"],
                 exchanged.json["user"]["id"], exchanged.json};
}

quibra::db::Rows sql(const std::string& statement, const std::vector<quibra::db::Value>& params) {
  // A host that begins with a slash is a socket directory to libpq, so this connects through the
  // data folder. Each call opens a new connection; session settings and open transactions do not
  // carry over to the next.
  std::string conninfo = "host=" + g_data_dir + "/run port=" + std::to_string(kPgPort) +
                         " dbname=quibra user=postgres";
  quibra::db::Connection conn(PQconnectdb(conninfo.c_str()));
  auto r = conn.exec(statement, params);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
  // A failed statement marks the test failed and yields empty Rows, so reading a cell after it is
  // not meaningful.
  return r.ok() ? *r : quibra::db::Rows{};
}

}  // namespace harness
