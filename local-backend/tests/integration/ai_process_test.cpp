// The ai-process function against the running backend: real multipart requests with
// audio spoken by espeak-ng at test time (WAV and Ogg/Opus), queued transcripts for the
// extraction and corrections, and every refused request leaving the server serving.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../ai_fixture.hpp"
#include "harness.hpp"
#include "tokens/tokens.hpp"

using namespace harness;
using nlohmann::json;

namespace {

// Read by the server at start, so set before the shared backend starts.
const bool kDevelopmentSwitches = [] {
  // A namespace-scope initialiser runs before main, and so before any test can start the backend,
  // which then inherits both variables. The final 1 overwrites a value already set in the caller's
  // environment.
  setenv("QUIBRA_AI_QUEUE", "1", 1);
  // Pins the server's idea of today to a Wednesday. The dates expected below are worked out from
  // it: no day said gives 2026-03-04, "yesterday" 2026-03-03 and "Friday" 2026-03-06.
  setenv("QUIBRA_AI_TODAY", "2026-03-04", 1);
  return true;
}();

// A const reference works whether the fixture hands back a reference or a value, since binding a
// returned value to it extends that value's life to the end of the program.
const json& kWallets = ai_fixture::wallets();
const json& kCategories = ai_fixture::categories();
const json& kCurrencies = ai_fixture::currencies();

// Makes any text a single shell word. Nothing is expanded inside single quotes, and an apostrophe
// is written as close, escaped quote, reopen: it's becomes 'it'\''s'. Both the synthesiser's
// sentences and the queued transcripts go through here.
std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Reads recordings as well as the backend log. An unreadable file comes back as an empty string,
// so a caller that checks for the absence of something must first show that the text was really
// read.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Speech made now, by the same synthesiser for every run.
std::string spoken(const std::string& text, const std::string& format) {
  // Numbers the files speech1, speech2 and so on within the run's data folder, so recordings made
  // by different tests do not overwrite each other.
  static int n = 0;
  std::string base = data_dir() + "/speech" + std::to_string(++n);
  std::string cmd = "espeak-ng -v en-us+f2 -s 150 -w " + base + ".wav " + shell_quote(text);
  // The WAV is always made first and Ogg/Opus is encoded from it. Because of &&, a failure of
  // either program makes the whole command fail and is caught by the one check below.
  if (format == "ogg") cmd += " && opusenc --quiet " + base + ".wav " + base + ".ogg";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  // The format doubles as the file extension, so it has to be "wav" or "ogg"; another value would
  // name a file that no command has written.
  return read_file(base + "." + format);
}

// Builds a complete, acceptable request, so that a test needs to name just the parts it changes.
// The values in extra must be JSON strings, since get<std::string>() throws on another type; that
// is why callers pass arrays already dumped to text.
httplib::MultipartFormDataItems form(const std::string& audio, const std::string& type,
                                     json extra = json::object()) {
  httplib::MultipartFormDataItems items = {
      {"audio", audio, "voice-expense.wav", type}, {"provider", "groq_whisper", "", ""},
      {"wallets", kWallets.dump(), "", ""},        {"categories", kCategories.dump(), "", ""},
      {"currencies", kCurrencies.dump(), "", ""},  {"dictionaryHints", "[]", "", ""},
      {"correctionMappings", "[]", "", ""}};
  for (auto& [name, value] : extra.items()) {
    bool replaced = false;
    // A name already in the form has its content replaced and an unknown one is appended. So
    // "correctionMappings" takes the place of the default "[]", while "currentExpenses", which has
    // no default, becomes a new part.
    for (auto& it : items)
      if (it.name == name) it.content = value.get<std::string>(), replaced = true;
    if (!replaced) items.push_back({name, value.get<std::string>(), "", ""});
  }
  return items;
}

// An empty bearer leaves out the Authorization header and with_key = false leaves out the API key,
// so each of the two checks can be tested while the other is satisfied.
Reply post(const httplib::MultipartFormDataItems& items, const std::string& bearer,
           bool with_key = true) {
  httplib::Client c("127.0.0.1", kHttpPort);
  // Decoding, recognition and extraction all happen before the answer comes, so the client has to
  // wait well beyond an ordinary request.
  c.set_read_timeout(60, 0);
  httplib::Headers h;
  if (with_key) h.emplace("apikey", kKey);
  if (!bearer.empty()) h.emplace("Authorization", "Bearer " + bearer);
  auto r = c.Post("/functions/v1/ai-process", h, items);
  Reply out;
  if (!r) return out;
  out.status = r->status;
  out.body = r->body;
  // Parsing does not throw here. A body that is not JSON gives a discarded value, which
  // is_object() reports as false.
  out.json = json::parse(r->body, nullptr, false);
  return out;
}

// Puts a transcript in line for a later request. ASSERT leaves only this helper when it fails: the
// test is marked as failed but goes on, and its next request may then be answered from the audio.
void queue(const std::string& transcript) {
  std::string out;
  ASSERT_EQ(backendctl("queue-transcript " + shell_quote(transcript), &out), 0) << out;
}

// The tests share one user and, through the backend, one queue of transcripts. Each test therefore
// queues exactly as many as its accepted requests use up; one left over would answer a request of
// the next test.
class AiProcess : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { user_ = new Session(sign_in(unique_email("ai"))); }
  static void TearDownTestSuite() { delete user_; }
  static Session* user_;
};
Session* AiProcess::user_ = nullptr;

TEST_F(AiProcess, SpokenRecordingsInEachFormatAnswerTheirItems) {
  struct {
    const char* said;
    const char* format;
    const char* type;
    double amount;
    const char* currency;
    const char* category;
  } cases[] = {
      {"Coffee, 15 dollars", "wav", "audio/wav", 15, "USD", "food"},
      {"Pharmacy, 85 euros", "ogg", "audio/ogg;codecs=opus", 85, "EUR", "health"},
      {"Pharmacy, 40 euros", "ogg", "audio/ogg;codecs=opus", 40, "EUR", "health"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.said) + " as " + c.format);
    auto r = post(form(spoken(c.said, c.format), c.type), user_->access_token);
    ASSERT_EQ(r.status, 200) << r.body;
    ASSERT_TRUE(r.json["transcript"].is_string());
    ASSERT_EQ(r.json["expenses"].size(), 1u) << r.body;
    const json& e = r.json["expenses"][0];
    EXPECT_DOUBLE_EQ(e["amount"].get<double>(), c.amount);
    EXPECT_EQ(e["currency"], c.currency);
    EXPECT_EQ(e["category"], c.category);
    EXPECT_EQ(e["date"], "2026-03-04");
    EXPECT_EQ(e["is_debt"], false);
    EXPECT_EQ(e["is_recurring"], false);
    EXPECT_FALSE(e.contains("frequency") || e.contains("due_date"))
        << "undetected fields are left out";
  }
}

TEST_F(AiProcess, QueuedTranscriptsAreReadInsteadOfTheAudio) {
  // The recording says nothing about money, so any item in the answers can come only from a queued
  // transcript.
  const std::string audio = spoken("hello", "wav");
  // Both are queued before the first request, which shows that they are used in order and one per
  // request.
  queue("Coffee 12 dirhams and taxi 35 dirhams yesterday");
  queue("I owe Sam 50 euros due on Friday");
  auto first = post(form(audio, "audio/wav"), user_->access_token);
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.json["transcript"], "Coffee 12 dirhams and taxi 35 dirhams yesterday");
  ASSERT_EQ(first.json["expenses"].size(), 2u);
  EXPECT_EQ(first.json["expenses"][0]["item"], "Coffee");
  EXPECT_EQ(first.json["expenses"][0]["date"], "2026-03-04");
  EXPECT_EQ(first.json["expenses"][1]["category"], "transport");
  // "yesterday" belongs to the taxi alone: the coffee keeps the pinned day, 4 March, and the taxi
  // moves to the 3rd.
  EXPECT_EQ(first.json["expenses"][1]["date"], "2026-03-03");

  auto second = post(form(audio, "audio/wav"), user_->access_token);
  ASSERT_EQ(second.status, 200) << second.body;
  ASSERT_EQ(second.json["expenses"].size(), 1u);
  const json& debt = second.json["expenses"][0];
  EXPECT_EQ(debt["is_debt"], true);
  // For a debt, the person it is owed to is returned in the merchant field.
  EXPECT_EQ(debt["merchant"], "Sam");
  // The pinned day is a Wednesday, so the next Friday is two days later, the 6th.
  EXPECT_EQ(debt["due_date"], "2026-03-06");
  EXPECT_EQ(debt["currency"], "EUR");
}

// A price said without its currency is in the user's main currency (the first they enabled),
// whatever order the panel lists the currencies in.
TEST_F(AiProcess, APriceWithoutItsCurrencyIsInTheUsersMainCurrency) {
  const std::string audio = spoken("hello", "wav");
  Session fresh = sign_in(unique_email("ai-main"));
  Session moroccan = sign_in(unique_email("ai-main"));
  ASSERT_EQ(Api(moroccan.access_token)
                .patch("/rest/v1/settings?user_id=eq." + moroccan.user_id,
                       R"({"enabled_currencies":["MAD","EUR"]})")
                .status,
            204);
  struct Case {
    const Session* user;
    const char* said;
    const char* currency;
  } cases[] = {{&fresh, "bus 12", "USD"},
               {&moroccan, "bus 12", "MAD"},
               {&moroccan, "bus 12 euros", "EUR"},
               {&fresh, "taxi 30 dirhams", "MAD"}};
  for (const auto& c : cases) {
    queue(c.said);
    auto r = post(form(audio, "audio/wav"), c.user->access_token);
    ASSERT_EQ(r.status, 200) << r.body;
    ASSERT_EQ(r.json["expenses"].size(), 1u) << c.said;
    EXPECT_EQ(r.json["expenses"][0]["currency"], c.currency) << c.said;
  }
}

TEST_F(AiProcess, UserMappingsAndCorrectionsShapeTheAnswer) {
  const std::string audio = spoken("hello", "wav");
  queue("Groceries at car four 240 dirhams");
  auto mapped = post(form(audio, "audio/wav",
                          {{"correctionMappings", R"([{"from":"car four","to":"Carrefour"}])"}}),
                     user_->access_token);
  ASSERT_EQ(mapped.status, 200) << mapped.body;
  // The mapping is applied to the transcript itself, before extraction, which is why the
  // replacement shows up both here and as the merchant below.
  EXPECT_EQ(mapped.json["transcript"], "Groceries at Carrefour 240 dirhams");
  EXPECT_EQ(mapped.json["expenses"][0]["merchant"], "Carrefour");

  // The whole corrected list comes back, in order, with the untouched item as it was.
  json current = json::array({{{"amount", 35},
                               {"currency", "MAD"},
                               {"item", "Taxi"},
                               {"category", "transport"},
                               {"wallet", "Personal"},
                               {"merchant", nullptr},
                               {"note", nullptr},
                               {"date", "2026-03-04"},
                               {"is_recurring", false},
                               {"frequency", nullptr},
                               {"is_debt", false},
                               {"due_date", nullptr}},
                              {{"amount", 12},
                               {"currency", "MAD"},
                               {"item", "Coffee"},
                               {"category", "food"},
                               {"wallet", "Personal"},
                               {"merchant", nullptr},
                               {"note", "double shot"},
                               {"date", "2026-03-04"},
                               {"is_recurring", false},
                               {"frequency", nullptr},
                               {"is_debt", false},
                               {"due_date", nullptr}}});
  // Together with currentExpenses, the transcript is read as a change to that list and not as a
  // new expense: the taxi goes from 35 to 45 and the coffee stays at 12.
  queue("no, the taxi was 45");
  auto corrected = post(form(audio, "audio/wav",
                             {{"originalTranscript", "Taxi 35 dirhams and coffee 12 dirhams"},
                              {"currentExpenses", current.dump()}}),
                        user_->access_token);
  ASSERT_EQ(corrected.status, 200) << corrected.body;
  ASSERT_EQ(corrected.json["expenses"].size(), 2u);
  EXPECT_DOUBLE_EQ(corrected.json["expenses"][0]["amount"].get<double>(), 45);
  EXPECT_DOUBLE_EQ(corrected.json["expenses"][1]["amount"].get<double>(), 12);
  // This note appears in neither transcript, so it can only have survived by being carried over
  // from currentExpenses.
  EXPECT_EQ(corrected.json["expenses"][1]["note"], "double shot");

  // The original list is sent again, not the corrected answer, so "the second one" is the coffee
  // and the taxi must be what remains.
  queue("remove the second one");
  auto removed = post(form(audio, "audio/wav",
                           {{"originalTranscript", "Taxi 35 dirhams and coffee 12 dirhams"},
                            {"currentExpenses", current.dump()}}),
                      user_->access_token);
  ASSERT_EQ(removed.status, 200) << removed.body;
  ASSERT_EQ(removed.json["expenses"].size(), 1u);
  EXPECT_EQ(removed.json["expenses"][0]["item"], "Taxi");
}

TEST_F(AiProcess, RefusedRequestsSayWhyAndTheServerKeepsServing) {
  const std::string wav = spoken("hello", "wav");
  std::string forged = user_->access_token;
  forged.back() = forged.back() == 'A' ? 'B' : 'A';
  std::string silence = data_dir() + "/long.wav";
  ASSERT_EQ(std::system(("sox -n -r 16000 -c 1 -b 16 " + silence + " trim 0 40").c_str()), 0);
  auto without = [&](const std::string& name) {
    auto items = form(wav, "audio/wav");
    std::erase_if(items, [&](const auto& it) { return it.name == name; });
    return items;
  };
  struct {
    const char* what;
    httplib::MultipartFormDataItems items;
    std::string bearer;
    int status;
    const char* says;
  } cases[] = {
      {"no token", form(wav, "audio/wav"), "", 401, "Sign in"},
      {"the publishable key as token", form(wav, "audio/wav"), kKey, 401, "Sign in"},
      {"a forged token", form(wav, "audio/wav"), forged, 401, "Invalid access token"},
      {"no audio", without("audio"), user_->access_token, 400, "No audio"},
      {"an empty audio part", form("", "audio/webm"), user_->access_token, 400, "No audio"},
      {"an unknown type", form(wav, "text/plain"), user_->access_token, 400,
       "Unsupported audio type"},
      {"garbage audio", form(std::string(20000, '\x5a'), "audio/webm;codecs=opus"),
       user_->access_token, 400, "could not be decoded"},
      {"a huge body", form(std::string(13 * 1024 * 1024, '\0'), "audio/wav"), user_->access_token,
       400, "too large"},
      {"a recording over 35 seconds", form(read_file(silence), "audio/wav"), user_->access_token,
       400, "longer than"},
      {"bad JSON", form(wav, "audio/wav", {{"categories", "[{\"id\":"}}), user_->access_token, 400,
       "not valid JSON"},
      {"JSON of the wrong shape", form(wav, "audio/wav", {{"wallets", "{\"name\":\"x\"}"}}),
       user_->access_token, 400, "must be a JSON array"},
      {"bad JSON in a correction", form(wav, "audio/wav", {{"currentExpenses", "[1,"}}),
       user_->access_token, 400, "not valid JSON"},
      {"a deeply nested JSON part",
       form(wav, "audio/wav",
            {{"dictionaryHints", std::string(100000, '[') + std::string(100000, ']')}}),
       user_->access_token, 400, "nests too deeply"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = post(c.items, c.bearer);
    EXPECT_EQ(r.status, c.status) << r.body;
    ASSERT_TRUE(r.json.is_object()) << r.body;
    EXPECT_NE(r.json.value("error", "").find(c.says), std::string::npos) << r.body;
  }
  // Not a form at all, and no API key: refused before any audio work.
  auto not_form = Api(user_->access_token).post("/functions/v1/ai-process", R"({"audio":"x"})");
  EXPECT_EQ(not_form.status, 400) << not_form.body;
  EXPECT_EQ(post(form(wav, "audio/wav"), user_->access_token, false).status, 401);

  queue("Taxi 35 dirhams");
  auto after = post(form(wav, "audio/wav"), user_->access_token);
  ASSERT_EQ(after.status, 200) << after.body;
  EXPECT_EQ(after.json["expenses"][0]["amount"], 35);
}

TEST_F(AiProcess, LogsTimeSpentButNeverTheToken) {
  queue("Coffee 12 dirhams");
  ASSERT_EQ(post(form(spoken("hello", "wav"), "audio/wav"), user_->access_token).status, 200);
  // The whole log is searched, including what earlier requests in this run wrote. Finding the two
  // words below also proves that the file was read; otherwise the missing token would prove
  // nothing.
  std::string log = read_file(data_dir() + "/logs/backend.log");
  EXPECT_NE(log.find("recognition"), std::string::npos);
  EXPECT_NE(log.find("extraction"), std::string::npos);
  EXPECT_EQ(log.find(user_->access_token), std::string::npos);
}

}  // namespace
