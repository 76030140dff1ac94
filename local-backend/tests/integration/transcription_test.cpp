// ai-process with hosted transcription services: the backend runs with keys for both and
// their addresses pointing at a stand-in in this process, so the real clients speak their
// wire forms end to end, and each failure reaches the app as its own coded answer.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "../ai_fixture.hpp"
#include "../transcription_double.hpp"
#include "harness.hpp"

using namespace harness;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// The backend inherits this process's environment when the shared environment starts it,
// so the stand-in listens, and the settings point at it, before the tests run.
transcription_double::Service& fake() {
  // Built on the first call and kept in a function-local static, so every later call returns the
  // same service. Its addresses are put in the environment while it is built, overwriting any
  // value already there, because a backend that has already started would not see them.
  static transcription_double::Service* service = [] {
    auto* s = new transcription_double::Service;
    setenv("QUIBRA_GROQ_API_KEY", "gsk_integration_key", 1);
    setenv("QUIBRA_GROQ_BASE_URL", s->whisper_url().c_str(), 1);
    setenv("QUIBRA_ELEVENLABS_API_KEY", "xi_integration_key", 1);
    setenv("QUIBRA_ELEVENLABS_BASE_URL", s->scribe_url().c_str(), 1);
    // This limit sits between the two delays the tests use. The 4000 ms answer in the failure
    // table outlasts it and becomes a timeout, while the 1200 ms answer in the flood test comes
    // back in time and still ends in a 200.
    setenv("QUIBRA_TRANSCRIPTION_TIMEOUT_MS", "1500", 1);
    setenv("QUIBRA_AI_TODAY", "2026-03-04", 1);
    // Few workers, so that requests hanging on the service could take all of them.
    setenv("QUIBRA_HTTP_WORKERS", "16", 1);
    return s;
  }();
  return *service;
}
// The value is not what counts. Initialising it calls fake() during static initialisation, ahead
// of the tests, and with it the setenv calls.
const bool kStarted = (fake(), true);

// What the app sends with the UI in French: each category named in French and in English.
json french_categories() {
  json out = ai_fixture::categories();
  const std::map<std::string, std::string> fr = {
      {"transport", "Transport"}, {"health", "Santé"}, {"food", "Restauration"}};
  for (auto& c : out) {
    // A copy, since the names object it comes from is replaced two lines below. A category missing
    // from the map gets its English name under both languages.
    std::string en = c["names"]["en"];
    auto it = fr.find(c["id"]);
    c["names"] = {{"fr", it == fr.end() ? en : it->second}, {"en", en}};
  }
  return out;
}

// Builds the fields the app posts. An empty language leaves the field out altogether instead of
// sending it blank, which is how a test asks for automatic detection.
httplib::MultipartFormDataItems form(const std::string& provider, const std::string& language,
                                     const json& categories = ai_fixture::categories()) {
  // The audio is 4000 equal bytes, not a real recording: the transcript comes from whatever the
  // test told the fake service to say. The bytes matter only for checking that the upload arrives
  // unchanged.
  httplib::MultipartFormDataItems items = {
      {"audio", std::string(4000, '\x42'), "voice-expense.webm", "audio/webm;codecs=opus"},
      {"provider", provider, "", ""},
      {"wallets", ai_fixture::wallets().dump(), "", ""},
      {"categories", categories.dump(), "", ""},
      {"currencies", ai_fixture::currencies().dump(), "", ""},
      {"dictionaryHints", R"(["Marjane","Careem"])", "", ""},
      {"correctionMappings", "[]", "", ""}};
  if (!language.empty()) items.push_back({"language", language, "", ""});
  return items;
}

// If no HTTP answer arrives, the default Reply is returned and the caller's status check fails. A
// body that is not JSON gives a discarded value instead of throwing. The 30 s read timeout is well
// above the longest delay the fake service is given, 4 s, so the backend's own limit fires first.
Reply post(const httplib::MultipartFormDataItems& items, const std::string& bearer) {
  httplib::Client c("127.0.0.1", kHttpPort);
  c.set_read_timeout(30, 0);
  auto r = c.Post("/functions/v1/ai-process",
                  {{"apikey", kKey}, {"Authorization", "Bearer " + bearer}}, items);
  Reply out;
  if (!r) return out;
  out.status = r->status;
  out.body = r->body;
  out.headers = r->headers;
  out.json = json::parse(r->body, nullptr, false);
  return out;
}

// One signed-in user serves the whole suite. The fake service outlives each test, so its recorded
// requests are cleared before every one; otherwise the exact counts of seen requests would include
// those of earlier tests.
class Services : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { user_ = new Session(sign_in(unique_email("stt"))); }
  static void TearDownTestSuite() { delete user_; }
  void SetUp() override { fake().forget(); }
  static Session* user_;
};
Session* Services::user_ = nullptr;

TEST_F(Services, EachProviderTranscribesAndTheTranscriptIsRead) {
  // The two services take the key differently: one as a bearer token in Authorization, the other
  // bare in a header of its own.
  struct {
    const char* provider;
    const char* path;
    const char* key_header;
    const char* key;
  } cases[] = {
      {"groq_whisper", "/openai/v1/audio/transcriptions", "Authorization",
       "Bearer gsk_integration_key"},
      {"elevenlabs_scribe", "/v1/speech-to-text", "xi-api-key", "xi_integration_key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.provider);
    // SetUp runs once per test, not once per case, so the second provider needs its own clearing
    // for the count of one below to hold.
    fake().forget();
    fake().says("Taxi pour le travail, 35 euros", "French", "fra");
    auto r = post(form(c.provider, "fr", french_categories()), user_->access_token);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json["transcript"], "Taxi pour le travail, 35 euros");
    ASSERT_EQ(r.json["expenses"].size(), 1u) << r.body;
    EXPECT_EQ(r.json["expenses"][0]["amount"], 35);
    EXPECT_EQ(r.json["expenses"][0]["currency"], "EUR");
    EXPECT_EQ(r.json["expenses"][0]["category"], "transport");

    auto seen = fake().seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, c.path);
    EXPECT_EQ(seen[0].header(c.key_header), c.key);
    EXPECT_EQ(seen[0].file, std::string(4000, '\x42'));
    EXPECT_EQ(seen[0].filename, "voice-expense.webm");
    EXPECT_EQ(seen[0].file_type, "audio/webm;codecs=opus");
    // The same form field goes out under a different name for each service. The hints are checked
    // for Whisper alone, where the JSON array of two words arrives as one comma-separated prompt.
    bool whisper = std::string(c.provider) == "groq_whisper";
    EXPECT_EQ(seen[0].fields.at(whisper ? "language" : "language_code"), "fr");
    if (whisper) {
      EXPECT_EQ(seen[0].fields.at("prompt"), "Marjane, Careem");
    }
  }
}

TEST_F(Services, AutoLeavesTheLanguageToTheServiceAndExtractionUsesItsAnswer) {
  // A French sentence whose words alone lean English ("taxi", "to"): the service's "French"
  // is what tells extraction how to read it.
  fake().says("Taxi, quatre euros", "French", "fra");
  auto r = post(form("groq_whisper", ""), user_->access_token);
  ASSERT_EQ(r.status, 200) << r.body;
  // The field must be absent, not empty. The amount of 4 below then shows that "quatre" was read
  // as a French number.
  EXPECT_EQ(fake().seen().at(0).fields.count("language"), 0u);
  ASSERT_EQ(r.json["expenses"].size(), 1u) << r.body;
  EXPECT_EQ(r.json["expenses"][0]["amount"], 4);
}

TEST_F(Services, FailuresAnswerTheirOwnCodeAndNoItem) {
  using transcription_double::Answer;
  // An Answer holds status, body, headers and delay, in that order. Several failures share status
  // 502, so the code is what tells them apart, and each must come out the same from both
  // providers.
  struct {
    const char* what;
    Answer answer;
    int status;
    const char* code;
  } cases[] = {
      {"refused key", {401, "{}", {}, 0ms}, 502, "service_refused_key"},
      {"rate limit", {429, "{}", {{"Retry-After", "20"}}, 0ms}, 429, "service_rate_limited"},
      {"hang", {200, "", {}, 4000ms}, 504, "service_timeout"},
      {"server error", {502, "bad gateway", {}, 0ms}, 502, "service_unavailable"},
      {"not JSON", {200, "<html></html>", {}, 0ms}, 502, "service_bad_answer"},
      {"refused recording", {415, "{}", {}, 0ms}, 502, "service_rejected"},
  };
  for (const auto& c : cases) {
    for (const char* provider : {"groq_whisper", "elevenlabs_scribe"}) {
      SCOPED_TRACE(std::string(c.what) + " from " + provider);
      fake().answer(c.answer);
      auto r = post(form(provider, "fr"), user_->access_token);
      EXPECT_EQ(r.status, c.status) << r.body;
      EXPECT_EQ(r.json.value("code", ""), c.code) << r.body;
      EXPECT_FALSE(r.json.value("error", "").empty());
      EXPECT_FALSE(r.json.contains("expenses"));
      // The service's wait of 20 seconds has to survive in both places, the JSON body and the
      // Retry-After header.
      if (std::string(c.code) == "service_rate_limited") {
        EXPECT_EQ(r.json.value("retryAfter", -1), 20);
        EXPECT_EQ(r.header("Retry-After"), "20");
      }
    }
  }
  // The server keeps serving once the service is back.
  fake().says("Coffee 12 dirhams", "English", "eng");
  EXPECT_EQ(post(form("groq_whisper", "en"), user_->access_token).status, 200);
}

// The recording is read from the received body and uploaded from it: a large one must reach
// the service byte for byte however it was sent, and a connection must stay usable after
// answers given without reading the body.
TEST_F(Services, ALargeRecordingReachesTheServiceWholeOverOneConnection) {
  // The pattern repeats every 251 bytes, which does not divide a 64 KiB block. A block that is
  // lost, repeated or moved by one place therefore shifts the bytes and fails the comparison.
  std::string audio(3 * 1024 * 1024, '\0');
  for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<char>((i * 7919) % 251);
  // The framing's own bytes inside the audio, but never a line break before the boundary.
  audio.replace(1000, 16, "\r\n\r\n--qb\r\nx--qb--");
  // The bytes planted in the audio match the first six of the delimiter, the line break and
  // "--qb", and then differ. A parser that settles for a partial match would cut the recording
  // there.
  const std::string boundary = "qb-7d1f";
  // The form is written by hand to fix its exact bytes. It ends in a 13-byte closing delimiter, so
  // the case that drops 10 bytes leaves only "--q" of it: the request is complete as HTTP, but the
  // form never closes.
  auto body_of = [&](const std::string& recording) {
    std::string b = "--" + boundary +
                    "\r\nContent-Disposition: form-data; name=\"audio\"; filename=\"v.wav\"\r\n"
                    "Content-Type: audio/wav\r\n\r\n" +
                    recording + "\r\n";
    // These fields follow the audio, so the backend has to get past the whole recording to learn
    // the provider.
    for (auto [name, value] : {std::pair{"provider", "groq_whisper"}, {"language", "en"}})
      b += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
           value + "\r\n";
    return b + "--" + boundary + "--\r\n";
  };
  const std::string type = "multipart/form-data; boundary=" + boundary;
  const std::string body = body_of(audio);
  const httplib::Headers signed_in = {{"apikey", kKey},
                                      {"Authorization", "Bearer " + user_->access_token}};
  fake().says("Taxi 35 dirhams", "English", "eng");

  httplib::Client c("127.0.0.1", kHttpPort);
  c.set_keep_alive(true);
  c.set_read_timeout(30, 0);
  // The order matters, because all cases go through one keep-alive client. The first is answered
  // with its body unread, and the good requests after it, and after the later refusals, must still
  // work. The oversized body is sent chunked and so declares no length up front: its 13 MiB can be
  // noticed only while it arrives.
  struct {
    const char* what;
    httplib::Headers headers;
    std::string body;
    bool chunked;
    int status;
    const char* code;
  } cases[] = {
      {"signed out, body left unread", {{"apikey", kKey}}, body, false, 401, "sign_in_required"},
      {"with a length", signed_in, body, false, 200, ""},
      {"chunked", signed_in, body, true, 200, ""},
      {"cut short", signed_in, body.substr(0, body.size() - 10), false, 400, "bad_form"},
      {"chunked, over 12 MB", signed_in, body_of(std::string(13 * 1024 * 1024, 'a')), true, 400,
       "too_large"},
      {"again after all that", signed_in, body, false, 200, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    fake().forget();
    const std::string& b = k.body;
    // A content provider without a length makes the client send chunks, here of at most 65536
    // bytes, until done() ends the body.
    auto r = k.chunked ? c.Post(
                             "/functions/v1/ai-process", k.headers,
                             [&](std::size_t offset, httplib::DataSink& sink) {
                               if (offset < b.size())
                                 sink.write(b.data() + offset,
                                            std::min<std::size_t>(b.size() - offset, 65536));
                               else
                                 sink.done();
                               return true;
                             },
                             type.c_str())
                       : c.Post("/functions/v1/ai-process", k.headers, b, type.c_str());
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, k.status) << r->body;
    json answer = json::parse(r->body, nullptr, false);
    auto seen = fake().seen();
    // A refused request must also leave the service untouched, so no upload may have begun before
    // the form was found to be bad.
    if (k.status != 200) {
      EXPECT_EQ(answer.value("code", ""), k.code) << r->body;
      EXPECT_TRUE(seen.empty());
      continue;
    }
    ASSERT_EQ(seen.size(), 1u);
    // Compared inside EXPECT_TRUE so that a mismatch reports a size instead of printing megabytes
    // of audio.
    EXPECT_TRUE(seen[0].file == audio) << "the service got " << seen[0].file.size() << " bytes";
    EXPECT_EQ(seen[0].filename, "v.wav");
    EXPECT_EQ(answer["expenses"][0]["amount"], 35) << r->body;
  }
}

TEST_F(Services, KeysNeverReachTheLogOrTheAnswer) {
  fake().answer({401, "{}", {}, 0ms});
  auto r = post(form("groq_whisper", "fr"), user_->access_token);
  // This text is common to both configured keys, so one search covers either of them.
  EXPECT_EQ(r.body.find("integration_key"), std::string::npos);
  std::ifstream in(data_dir() + "/logs/backend.log");
  std::string log((std::istreambuf_iterator<char>(in)), {});
  // These two lines show that the log was really read and covers both startup and the failure.
  // Without them an empty or missing log would pass the search for the key.
  EXPECT_NE(log.find("groq_whisper: key set"), std::string::npos);
  EXPECT_NE(log.find("groq_whisper failed"), std::string::npos);
  EXPECT_EQ(log.find("integration_key"), std::string::npos);
}

// One user's recordings hanging on a slow service take a few workers, never all of them: the
// user's surplus is refused at once, and other users' reads are answered meanwhile.
TEST_F(Services, OneUsersHangingRecordingsHoldNeitherTheServerNorOtherUsers) {
  using transcription_double::Answer;
  fake().answer(Answer{200, "", {}, 1200ms});
  Session reader = sign_in(unique_email("stt-reader"));
  Session neighbour = sign_in(unique_email("stt-neighbour"));
  auto admitted = [&] { return fake().seen().size(); };
  // Waits at most 200 times 5 ms, about one second, and then goes on regardless, leaving the
  // checks at the end to report a shortfall.
  auto wait_for_admitted = [&](std::size_t n) {
    for (int i = 0; i < 200 && admitted() < n; ++i) std::this_thread::sleep_for(5ms);
  };

  // Sized before the threads start and never resized, since each thread writes its reply through a
  // reference to its own element.
  std::vector<Reply> flood(40);
  std::vector<std::thread> senders;
  for (auto& reply : flood)
    senders.emplace_back([&] { reply = post(form("groq_whisper", "en"), user_->access_token); });
  // The first user must hold all three of their places before the neighbour sends anything;
  // otherwise the split of the budget would depend on timing.
  wait_for_admitted(3);
  // Another user's recordings share what is left of the workers' budget (a quarter of 16).
  std::vector<Reply> theirs(2);
  std::vector<std::thread> neighbours;
  for (auto& reply : theirs)
    neighbours.emplace_back(
        [&] { reply = post(form("groq_whisper", "en"), neighbour.access_token); });
  wait_for_admitted(4);

  // These reads run while four recordings are held at the service.
  int reads_answered = 0;
  for (int i = 0; i < 20; ++i)
    if (Api(reader.access_token).get("/rest/v1/categories?select=id").status == 200)
      ++reads_answered;
  std::size_t still_hanging = admitted();
  bool none_answered_yet =
      std::none_of(flood.begin(), flood.end(), [](const Reply& r) { return r.status == 200; });
  for (auto& t : senders) t.join();
  for (auto& t : neighbours) t.join();
  fake().answer(Answer{});

  EXPECT_EQ(reads_answered, 20);
  EXPECT_TRUE(none_answered_yet) << "the reads were answered while the recordings hung";
  EXPECT_EQ(still_hanging, 4u);
  std::map<std::string, int> answers;
  for (const auto& reply : flood) {
    ++answers[std::to_string(reply.status) + " " + reply.json.value("code", "")];
    if (reply.status == 429) {
      EXPECT_EQ(reply.header("Retry-After"), "5");
    }
  }
  // A success carries no code, so its key is "200" and a trailing space. Of the 40 sent, 3 are
  // admitted and 37 are refused.
  EXPECT_EQ(answers, (std::map<std::string, int>{{"200 ", 3}, {"429 too_many_recordings", 37}}));
  std::map<std::string, int> neighbour_answers;
  for (const auto& reply : theirs)
    ++neighbour_answers[std::to_string(reply.status) + " " + reply.json.value("code", "")];
  // The budget is 16 / 4 = 4 and the first user holds 3, which leaves one place for two
  // recordings. The refusal here is a 503 for a full server, not the 429 for a user over their own
  // limit.
  EXPECT_EQ(neighbour_answers, (std::map<std::string, int>{{"200 ", 1}, {"503 service_busy", 1}}));
  // Counted after every sender has finished: the 38 refused recordings were turned away for good,
  // not queued and sent on later.
  EXPECT_EQ(fake().seen().size(), 4u) << "nothing past the limits reached the service";
}

}  // namespace
