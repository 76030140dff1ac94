// The transcription clients against a stand-in speaking both services' wire forms: the exact
// request each sends, and every way a service can fail.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "transcription/client.hpp"
#include "transcription/config.hpp"
#include "transcription/language.hpp"
#include "transcription_double.hpp"

using namespace quibra::transcription;
using namespace std::chrono_literals;

namespace {

// The explicit length 7 keeps the two NUL bytes of the header, giving 3007 bytes in total. A
// client that handled the recording as a C string would cut it after "OggS" and fail the file
// comparisons.
const std::string kAudio = std::string("OggS\0\0\x02", 7) + std::string(3000, '\x17');

// Both providers point at the same double and are told apart by URL prefix. The 700 ms timeout is
// well under the 3000 ms delay of the hang case, so that case ends in the client's timeout.
Config config_for(const transcription_double::Service& fake) {
  Config c;
  c.groq_whisper = {"gsk_test_key", fake.whisper_url(), "whisper-large-v3-turbo"};
  c.elevenlabs_scribe = {"xi_test_key", fake.scribe_url(), "scribe_v1"};
  c.timeout = 700ms;
  return c;
}

Recording recording() {
  return {kAudio, "voice-expense.ogg", "audio/ogg;codecs=opus"};
}

TEST(TranscriptionClient, WhisperFormCarriesEveryPartAndTheBearerKey) {
  transcription_double::Service fake;
  fake.says("Pharmacie, 45 dirhams", "French");
  // The region is dropped from "fr-FR" before sending, and the repeated and blank dictionary words
  // are left out, which gives "Marjane, Careem" below.
  auto heard = transcribe("groq_whisper", config_for(fake), recording(),
                          {"fr-FR", {"Marjane", "Careem", "Marjane", " "}});
  ASSERT_TRUE(heard) << heard.error().detail;
  EXPECT_EQ(heard->text, "Pharmacie, 45 dirhams");
  // The double answers with the name "French"; the result carries the two-letter code instead.
  EXPECT_EQ(heard->language, "fr");

  auto seen = fake.seen();
  ASSERT_EQ(seen.size(), 1u);
  const auto& s = seen[0];
  EXPECT_EQ(s.path, "/openai/v1/audio/transcriptions");
  EXPECT_EQ(s.header("Authorization"), "Bearer gsk_test_key");
  // An absent header reads as an empty string here, so this checks that the other service's key
  // header was not sent.
  EXPECT_EQ(s.header("xi-api-key"), "");
  EXPECT_EQ(s.file, kAudio) << "the recording goes as received";
  EXPECT_EQ(s.filename, "voice-expense.ogg");
  EXPECT_EQ(s.file_type, "audio/ogg;codecs=opus");
  EXPECT_EQ(s.fields.at("model"), "whisper-large-v3-turbo");
  EXPECT_EQ(s.fields.at("language"), "fr");
  EXPECT_EQ(s.fields.at("prompt"), "Marjane, Careem");
  EXPECT_EQ(s.fields.at("response_format"), "verbose_json");
  EXPECT_EQ(s.fields.at("temperature"), "0");
}

TEST(TranscriptionClient, ScribeFormCarriesItsOwnPartsAndHeader) {
  transcription_double::Service fake;
  // Scribe's reply takes its language from the third argument, "spa", which comes back as "es".
  // The second argument fills Whisper's reply and plays no part in this test.
  fake.says("Taxi, 35 dírhams", "Spanish", "spa");
  auto heard = transcribe("elevenlabs_scribe", config_for(fake), recording(), {"es", {"Careem"}});
  ASSERT_TRUE(heard) << heard.error().detail;
  EXPECT_EQ(heard->text, "Taxi, 35 dírhams");
  EXPECT_EQ(heard->language, "es");
  const auto s = fake.seen().at(0);
  EXPECT_EQ(s.path, "/v1/speech-to-text");
  EXPECT_EQ(s.header("xi-api-key"), "xi_test_key");
  EXPECT_EQ(s.header("Authorization"), "");
  EXPECT_EQ(s.file, kAudio);
  EXPECT_EQ(s.fields.at("model_id"), "scribe_v1");
  EXPECT_EQ(s.fields.at("language_code"), "es");
  // The double keeps the file part out of fields, so the two counted are model_id and
  // language_code.
  EXPECT_EQ(s.fields.size(), 2u) << "no prompt, format or temperature for Scribe";
}

TEST(TranscriptionClient, AutoSendsNoLanguageAndNamelessRecordingsGetAnExtension) {
  transcription_double::Service fake;
  for (const char* provider : {"groq_whisper", "elevenlabs_scribe"}) {
    SCOPED_TRACE(provider);
    // Clears the previous provider's request, so that at(0) below is the one just sent.
    fake.forget();
    ASSERT_TRUE(transcribe(provider, config_for(fake), {kAudio, "", "audio/mp4"}, {"auto", {}}));
    const auto s = fake.seen().at(0);
    // The two services name this field differently; adding both counts checks either provider with
    // one line.
    EXPECT_EQ(s.fields.count("language") + s.fields.count("language_code"), 0u);
    EXPECT_EQ(s.fields.count("prompt"), 0u) << "an empty dictionary sends no prompt";
    EXPECT_EQ(s.filename, "recording.m4a");
  }
}

TEST(TranscriptionClient, TheFileNameTellsTheServiceTheRecordingsRealFormat) {
  transcription_double::Service fake;
  // A known audio type decides the extension, so an ".m4a" name with audio/wav goes out as ".wav".
  // With application/octet-stream the given name stands, or "recording.webm" if there is none. A
  // name containing a quote, which could break out of the multipart header, is replaced whole by
  // "recording" plus the type's extension.
  struct {
    const char* filename;
    const char* type;
    const char* sent;
  } cases[] = {
      {"voice-expense.m4a", "audio/wav", "voice-expense.wav"},  // the app names WAV ".m4a"
      {"voice-expense.webm", "audio/webm;codecs=opus", "voice-expense.webm"},
      {"voice-expense.m4a", "audio/mp4", "voice-expense.m4a"},
      {"take.flac", "application/octet-stream", "take.flac"},
      {"", "application/octet-stream", "recording.webm"},
      {"a\"b.ogg", "audio/ogg", "recording.ogg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filename);
    fake.forget();
    ASSERT_TRUE(transcribe("groq_whisper", config_for(fake), {kAudio, c.filename, c.type}, {}));
    EXPECT_EQ(fake.seen().at(0).filename, c.sent);
    // The type is passed on unchanged, parameters such as ";codecs=opus" included, even where the
    // name was altered.
    EXPECT_EQ(fake.seen().at(0).file_type, c.type);
  }
}

TEST(TranscriptionClient, EachFailureIsNamedAndNeverATranscript) {
  transcription_double::Service fake;
  using transcription_double::Answer;
  // A wait of -1 means the service gave none. Fractions round up, so "2.5" becomes 3 and the
  // caller does not retry early. Several rows answer 200 with an unusable body: a good status
  // alone must not count as a transcript.
  struct {
    const char* what;
    Answer answer;
    Problem problem;
    long wait;
  } cases[] = {
      {"a refused key",
       {401, R"({"error":{"message":"Invalid API Key"}})", {}, 0ms},
       Problem::refused_key,
       -1},
      {"a forbidden key", {403, "{}", {}, 0ms}, Problem::refused_key, -1},
      {"a rate limit with its wait",
       {429, "{}", {{"Retry-After", "17"}}, 0ms},
       Problem::rate_limited,
       17},
      {"a rate limit with a fractional wait",
       {429, "{}", {{"retry-after", "2.5"}}, 0ms},
       Problem::rate_limited,
       3},
      {"a rate limit without a wait", {429, "{}", {}, 0ms}, Problem::rate_limited, -1},
      {"a hang", {200, "", {}, 3000ms}, Problem::timed_out, -1},
      {"a server error", {500, "oops", {}, 0ms}, Problem::unavailable, -1},
      {"an overloaded service", {503, "{}", {}, 0ms}, Problem::unavailable, -1},
      {"a refused recording", {400, R"({"error":"invalid file"})", {}, 0ms}, Problem::rejected, -1},
      {"an HTML page", {200, "<html>gateway</html>", {}, 0ms}, Problem::bad_answer, -1},
      {"JSON without text", {200, R"({"transcript":"hi"})", {}, 0ms}, Problem::bad_answer, -1},
      {"text that is not a string", {200, R"({"text":42})", {}, 0ms}, Problem::bad_answer, -1},
      {"deeply nested JSON",
       {200, std::string(50000, '[') + std::string(50000, ']'), {}, 0ms},
       Problem::bad_answer,
       -1},
  };
  for (const auto& c : cases) {
    for (const char* provider : {"groq_whisper", "elevenlabs_scribe"}) {
      SCOPED_TRACE(std::string(c.what) + " from " + provider);
      // The double drops its lock while it delays a reply, so the next answer can be set here
      // while the hung request is still waiting on the server side.
      fake.answer(c.answer);
      auto heard = transcribe(provider, config_for(fake), recording(), {"fr", {}});
      ASSERT_FALSE(heard) << heard->text;
      EXPECT_EQ(heard.error().problem, c.problem) << heard.error().detail;
      EXPECT_EQ(heard.error().retry_after_seconds, c.wait);
      // Both test keys contain "_test_key", so one search shows that neither has leaked into the
      // error detail.
      EXPECT_EQ(heard.error().detail.find("_test_key"), std::string::npos);
    }
  }
}

TEST(TranscriptionClient, NoKeyOrAnUnreachableServiceFailsWithoutAnswer) {
  transcription_double::Service fake;
  Config c = config_for(fake);
  c.groq_whisper.key.clear();
  auto none = transcribe("groq_whisper", c, recording(), {});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().problem, Problem::no_key);
  EXPECT_TRUE(fake.seen().empty()) << "nothing is sent without a key";
  // config_for sets up no provider of this name, and the result is the same no_key problem as for
  // an empty key.
  EXPECT_EQ(transcribe("whisper_local", c, recording(), {}).error().problem, Problem::no_key);

  // A port nothing listens on: bound for a moment to learn a free one, then closed.
  int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port asks the kernel to pick a free one, and getsockname reads the choice back. It
  // comes in network byte order, hence ntohs below.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  int port = ntohs(addr.sin_port);
  ::close(sock);
  // With the socket closed, a connection to this port is refused at once, which is why the problem
  // is unavailable and not timed_out.
  c.elevenlabs_scribe.base_url = "http://127.0.0.1:" + std::to_string(port) + "/v1";
  auto unreachable = transcribe("elevenlabs_scribe", c, recording(), {});
  ASSERT_FALSE(unreachable);
  EXPECT_EQ(unreachable.error().problem, Problem::unavailable);
}

TEST(TranscriptionClient, RedirectsAreNotFollowedWithTheKey) {
  transcription_double::Service fake;
  // A 307 asks the client to repeat the same POST at the new address. That address is the double's
  // own Scribe path, so a followed redirect would be recorded as a second request.
  fake.answer({307, "", {{"Location", fake.scribe_url() + "/speech-to-text"}}, 0ms});
  auto heard = transcribe("groq_whisper", config_for(fake), recording(), {});
  ASSERT_FALSE(heard);
  EXPECT_EQ(fake.seen().size(), 1u);
}

TEST(TranscriptionPrompt, HoldsEachWordOnceWithinItsBound) {
  // Words are trimmed, empty ones dropped, repeats kept once in first-seen order, and a newline
  // inside a word becomes a space.
  EXPECT_EQ(prompt_of({"Marjane", "", "  Careem ", "Marjane", "a\nb"}), "Marjane, Careem, a b");
  std::vector<std::string> many(500, "");
  // With ", " between them, word0 to word13 take 50 + 24 + 26 = 100 bytes, exactly the bound used
  // below, so the limit can be met without cutting a word.
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = "word" + std::to_string(i);
  std::string p = prompt_of(many, 100);
  EXPECT_LE(p.size(), 100u);
  // rfind with position 0 tests for a prefix: the text after the last space must begin with
  // "word", which a dangling separator or a piece like "wo" would fail.
  EXPECT_EQ(p.substr(p.rfind(' ') + 1).rfind("word", 0), 0u) << "cut between words: " << p;
  EXPECT_EQ(prompt_of({std::string(700, 'x')}), "") << "a word longer than the bound is left out";
}

TEST(TranscriptionPrompt, RetryAfterReadsSecondsAndDates) {
  // The second argument is the current time in Unix seconds, and it matters for the date form:
  // 1445412480 is 07:28:00 on that day, so 07:28:30 is 30 seconds away. Empty or unreadable text
  // gives -1, which stays distinct from 0, a moment already reached.
  EXPECT_EQ(retry_after_seconds("", 0), -1);
  EXPECT_EQ(retry_after_seconds("30", 0), 30);
  EXPECT_EQ(retry_after_seconds("0.2", 0), 1);
  EXPECT_EQ(retry_after_seconds("Wed, 21 Oct 2015 07:28:30 GMT", 1445412480), 30);
  EXPECT_EQ(retry_after_seconds("Wed, 21 Oct 2015 07:28:00 GMT", 1445412480), 0);
  EXPECT_EQ(retry_after_seconds("soon", 0), -1);
}

TEST(TranscriptionLanguage, CodesAndNamesComeToTwoLetters) {
  // Region suffixes with '-' or '_' are dropped and case is ignored. Three-letter codes and
  // English names map to two letters; "auto" and unknown names give an empty string, meaning no
  // language is stated.
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"fr", "fr"},      {"fr-FR", "fr"}, {"FR_ca", "fr"},   {"French", "fr"},
               {"fra", "fr"},     {"eng", "en"},   {"english", "en"}, {"spa", "es"},
               {"Spanish", "es"}, {"ara", "ar"},   {"arabic", "ar"},  {"ar-MA", "ar"},
               {"auto", ""},      {"", ""},        {"klingon", ""},   {"de", "de"}};
  for (const auto& c : cases) EXPECT_EQ(language_code(c.in), c.out) << c.in;
}

class TranscriptionConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal. The unique directory keeps one test's settings file from reaching
    // another.
    char tmpl[] = "/tmp/quibra-transcription-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void write(const std::string& text, mode_t mode) {
    std::string path = dir_ + "/" + kSettingsFileName;
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // anything reads it. Setting the mode with chmod afterwards makes it exact whatever the umask,
    // also when a test rewrites an existing file.
    std::ofstream(path) << text;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }
  std::string dir_;
};

Lookup env(std::map<std::string, std::string> values) {
  // The map is captured by value, so the lookup stays valid after env returns. Tests see just the
  // names they list, not the real process environment.
  return [values](const std::string& name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

TEST_F(TranscriptionConfig, FileAndEnvironmentMeetWithTheEnvironmentFirst) {
  // No settings file has been written yet, and that is not an error: the defaults apply and the
  // key is empty.
  auto defaults = config_from(env({}), dir_);
  ASSERT_TRUE(defaults) << defaults.error();
  EXPECT_FALSE(defaults->groq_whisper.has_key());
  EXPECT_EQ(defaults->groq_whisper.base_url, "https://api.groq.com/openai/v1");
  EXPECT_EQ(defaults->elevenlabs_scribe.base_url, "https://api.elevenlabs.io/v1");

  // Between them these lines use a comment, an export prefix, quotes, spaces around '=' and a
  // trailing slash on the URL, which is dropped in the value checked below.
  write(
      "# keys for the services\nexport QUIBRA_GROQ_API_KEY=\"gsk_from_file\"\n"
      "QUIBRA_ELEVENLABS_API_KEY = xi_from_file\nQUIBRA_GROQ_BASE_URL=http://127.0.0.1:8080/v1/\n"
      "QUIBRA_TRANSCRIPTION_TIMEOUT_MS=9000\n",
      0600);
  // The ElevenLabs key is set in both places and the environment's value wins. The model comes
  // from the environment alone, the Groq settings and the timeout from the file alone.
  auto c = config_from(
      env({{"QUIBRA_ELEVENLABS_API_KEY", "xi_from_env"}, {"QUIBRA_ELEVENLABS_MODEL", "scribe_v2"}}),
      dir_);
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->groq_whisper.key, "gsk_from_file");
  EXPECT_EQ(c->groq_whisper.base_url, "http://127.0.0.1:8080/v1");
  EXPECT_EQ(c->elevenlabs_scribe.key, "xi_from_env");
  EXPECT_EQ(c->elevenlabs_scribe.model, "scribe_v2");
  EXPECT_EQ(c->timeout, 9000ms);
}

TEST_F(TranscriptionConfig, UnsafeOrBrokenSettingsStopTheStart) {
  write("QUIBRA_GROQ_API_KEY=gsk_x\n", 0644);
  auto loose = config_from(env({}), dir_);
  ASSERT_FALSE(loose);
  EXPECT_NE(loose.error().find("chmod 600"), std::string::npos) << loose.error();
  EXPECT_EQ(loose.error().find("gsk_x"), std::string::npos) << "the key is never repeated";

  write("QUIBRA_GROQ_API_KEY\n", 0600);
  EXPECT_FALSE(config_from(env({}), dir_));

  struct {
    const char* name;
    const char* value;
  } refused[] = {
      {"QUIBRA_GROQ_BASE_URL", "http://api.example.com/v1"},
      {"QUIBRA_ELEVENLABS_BASE_URL", "http://localhost.example.com/v1"},
      {"QUIBRA_GROQ_BASE_URL", "ftp://127.0.0.1/v1"},
      // The part before "@" is a user name and password, not this machine.
      {"QUIBRA_GROQ_BASE_URL", "http://127.0.0.1:1@other.example/v1"},
      {"QUIBRA_GROQ_BASE_URL", "http://localhost@other.example/v1"},
      {"QUIBRA_GROQ_BASE_URL", "https://user:secret@api.example.com/v1"},
      {"QUIBRA_GROQ_BASE_URL", "http://127.0.0.1.other.example/v1"},
      {"QUIBRA_GROQ_BASE_URL", "https://api.example.com/v1?key=x"},
      {"QUIBRA_GROQ_BASE_URL", "https://"},
      {"QUIBRA_GROQ_API_KEY", "gsk\r\nX-Injected: 1"},
      {"QUIBRA_TRANSCRIPTION_TIMEOUT_MS", "soon"},
      {"QUIBRA_TRANSCRIPTION_TIMEOUT_MS", "-5"},
  };
  for (const auto& r : refused) EXPECT_FALSE(config_from(env({{r.name, r.value}}), "")) << r.value;
  EXPECT_TRUE(config_from(env({{"QUIBRA_GROQ_BASE_URL", "http://localhost:9000/v1"}}), ""));
  EXPECT_TRUE(config_from(env({{"QUIBRA_GROQ_BASE_URL", "http://[::1]:9000/v1"}}), ""));
  EXPECT_TRUE(config_from(env({{"QUIBRA_GROQ_BASE_URL", "http://LOCALHOST:9000/v1"}}), ""));
  auto with_password =
      config_from(env({{"QUIBRA_GROQ_BASE_URL", "https://user:secret@api.example.com/v1"}}), "");
  ASSERT_FALSE(with_password);
  EXPECT_EQ(with_password.error().find("secret"), std::string::npos) << "never repeated";
}

}  // namespace
