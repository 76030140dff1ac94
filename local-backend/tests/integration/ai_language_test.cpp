// ai-process without a transcription service: the speech model on this machine hears every
// language the app offers, chosen or "auto", in any UI; every refusal carries its code.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../ai_fixture.hpp"
#include "harness.hpp"
#include "reading/lexicon.hpp"

using namespace harness;
using nlohmann::json;

namespace {

// Binary mode keeps the audio bytes as they are on disk. A file that cannot be opened gives an
// empty string and no error, so callers check the command that wrote it.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A sentence read by espeak-ng in the given voice, as WAV.
std::string said_in(const std::string& voice, const std::string& text) {
  // The counter gives each call its own file, language1.wav, then language2.wav, so one sample
  // never overwrites another.
  static int n = 0;
  std::string path = data_dir() + "/language" + std::to_string(++n) + ".wav";
  std::string quoted = "'";
  // The shell has no escape inside single quotes, so an apostrophe closes the quote, adds an
  // escaped one and reopens it: l'eau becomes 'l'\''eau'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  std::string cmd = "espeak-ng -v " + voice + " -w " + path + " " + quoted;
  // ASSERT would not compile here, because it returns without a value from a function that must
  // return a string.
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return file_bytes(path);
}

// Categories as the app names them with its UI in `locale`.
json categories_in(const std::string& locale) {
  json out = ai_fixture::categories();
  if (locale == "en") return out;
  for (auto& c : out) {
    // The English text is put under both keys, so for "fr" a name X becomes {"fr": X, "en": X};
    // nothing is translated.
    std::string en = c["names"]["en"];
    c["names"] = {{locale, en}, {"en", en}};
  }
  return out;
}

Reply post(const std::string& audio, const std::string& provider, const std::string& language,
           const std::string& ui, const std::string& bearer) {
  httplib::MultipartFormDataItems items = {{"audio", audio, "voice-expense.wav", "audio/wav"},
                                           {"provider", provider, "", ""},
                                           {"wallets", ai_fixture::wallets().dump(), "", ""},
                                           {"categories", categories_in(ui).dump(), "", ""},
                                           {"currencies", ai_fixture::currencies().dump(), "", ""},
                                           {"dictionaryHints", "[]", "", ""},
                                           {"correctionMappings", "[]", "", ""}};
  // An empty language leaves the part out of the form, which is a different request from sending
  // the text "auto"; the cases below cover both.
  if (!language.empty()) items.push_back({"language", language, "", ""});
  httplib::Client c("127.0.0.1", kHttpPort);
  c.set_read_timeout(60, 0);
  httplib::Headers h = {{"apikey", kKey}};
  if (!bearer.empty()) h.emplace("Authorization", "Bearer " + bearer);
  auto r = c.Post("/functions/v1/ai-process", h, items);
  Reply out;
  // With no HTTP answer at all there is nothing to dereference, so the caller gets a Reply that
  // was never filled in.
  if (!r) return out;
  out.status = r->status;
  out.body = r->body;
  // With exceptions off, a body that is not JSON becomes a discarded value, and the test can still
  // report the status and raw text.
  out.json = json::parse(r->body, nullptr, false);
  return out;
}

// One signed-in user serves the whole suite, created before its first test and deleted after its
// last, so test bodies may use user_ but static initialisers may not.
class OfflineLanguages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { user_ = new Session(sign_in(unique_email("offline"))); }
  static void TearDownTestSuite() { delete user_; }
  // A transcript left queued by another test would be answered instead of the audio.
  void SetUp() override { backendctl("drop-transcripts"); }
  static Session* user_;
};
Session* OfflineLanguages::user_ = nullptr;

TEST_F(OfflineLanguages, SpeechInEveryLanguageIsHeardWithoutAService) {
  const std::string english = said_in("en-us+f2 -s 150", "Coffee, 15 dollars");
  const std::string spanish_slow = said_in("es -s 120", "La farmacia me costó cuarenta euros");
  const std::string french = said_in("fr-fr", "Pharmacie, quarante-cinq euros");
  const std::string spanish = said_in("es", "Taxi al trabajo, treinta y cinco euros");
  const std::string arabic = said_in("ar", "تاكسي خمسة وثلاثون درهم");
  struct {
    const char* what;
    const std::string& audio;
    const char* provider;
    const char* language;
    const char* ui;
    double amount;  // 0: heard, whatever whisper-tiny makes of the synthetic voice
  } cases[] = {
      {"English chosen", english, "groq_whisper", "en", "en", 15},
      {"English as auto", english, "groq_whisper", "", "en", 15},
      {"English as a regional variant", english, "elevenlabs_scribe", "en-US", "en", 15},
      {"Spanish found in a French UI", spanish_slow, "groq_whisper", "auto", "fr", 40},
      // Chosen, the request's names go in as the prompt, and tiny then mishears this one.
      {"Spanish chosen", spanish_slow, "groq_whisper", "es", "es", 0},
      {"French chosen", french, "groq_whisper", "fr", "en", 0},
      {"French chosen as a regional variant", french, "elevenlabs_scribe", "fr-FR", "fr", 0},
      {"auto in a French UI", french, "groq_whisper", "", "fr", 0},
      {"auto sent as text in a French UI", french, "groq_whisper", "auto", "fr", 0},
      {"auto in a Spanish UI", spanish, "groq_whisper", "", "es", 0},
      {"Arabic chosen", arabic, "elevenlabs_scribe", "ar", "ar", 0},
      {"an unknown provider, Arabic UI", arabic, "whisper_local", "", "ar", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = post(c.audio, c.provider, c.language, c.ui, user_->access_token);
    ASSERT_EQ(r.status, 200) << r.body;
    ASSERT_TRUE(r.json["expenses"].is_array()) << r.body;
    EXPECT_FALSE(r.json.value("transcript", "").empty()) << r.body;
    if (c.amount == 0) continue;
    ASSERT_FALSE(r.json["expenses"].empty()) << r.body;
    EXPECT_DOUBLE_EQ(r.json["expenses"][0]["amount"].get<double>(), c.amount) << r.body;
  }
}

// Every spoken language Settings offers has a lexicon that reads it: a language added to the
// offer without one would be read by another language's rules.
TEST(SpokenLanguages, EveryOfferedLanguageIsRead) {
  auto offered =
      sql("SELECT DISTINCT iso_language_code FROM public.spoken_language_variants WHERE is_active");
  ASSERT_FALSE(offered.rows.empty());
  for (const auto& row : offered.rows)
    EXPECT_TRUE(quibra::ai::reads_language(*row.at(0)))
        << *row.at(0) << " is offered in Settings but no lexicon reads it";
}

TEST_F(OfflineLanguages, SpeechInALanguageNothingReadsIsRefusedBeforeItIsHeard) {
  const std::string dutch = said_in("nl", "Koffie, vijf euro");
  for (const char* language : {"nl", "nl-NL", "Dutch"}) {
    SCOPED_TRACE(language);
    backendctl("queue-transcript 'Koffie vijf euro'");
    auto r = post(dutch, "groq_whisper", language, "en", user_->access_token);
    EXPECT_EQ(r.status, 422) << r.body;
    EXPECT_EQ(r.json.value("code", ""), "language_not_read") << r.body;
    EXPECT_EQ(r.json.value("language", ""), "nl");
    EXPECT_FALSE(r.json.contains("expenses"));
    backendctl("drop-transcripts");
  }
}

TEST_F(OfflineLanguages, EveryRefusalCarriesACode) {
  const std::string wav = said_in("en-us", "hello");
  std::string silence = data_dir() + "/forty.wav";
  // Forty seconds at 16000 samples of 2 bytes is about 1.28 MB, far below the 12 MB limit, so the
  // length alone is what gets this recording refused.
  ASSERT_EQ(std::system(("sox -n -r 16000 -c 1 -b 16 " + silence + " trim 0 40").c_str()), 0);
  struct {
    const char* what;
    // Held by value, unlike the table in the test above, because several rows build their audio in
    // place.
    std::string audio;
    std::string bearer;
    const char* code;
  } cases[] = {
      {"no token", wav, "", "sign_in_required"},
      {"an expired or forged token", wav, user_->access_token + "x", "sign_in_required"},
      {"an empty recording", "", user_->access_token, "no_audio"},
      {"garbage", std::string(20000, '\x5a'), user_->access_token, "undecodable_audio"},
      {"forty seconds", file_bytes(silence), user_->access_token, "too_long"},
      {"over 12 MB", std::string(13 * 1024 * 1024, '\0'), user_->access_token, "too_large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Language and UI are both English, so the language refusal tested above cannot stand in for
    // the code a row expects.
    auto r = post(c.audio, "groq_whisper", "en", "en", c.bearer);
    // The exact status is left open here; the code is what tells one refusal from another.
    EXPECT_GE(r.status, 400) << r.body;
    EXPECT_EQ(r.json.value("code", ""), c.code) << r.body;
    EXPECT_FALSE(r.json.value("error", "").empty()) << "the English text stays for older apps";
  }
}

}  // namespace
