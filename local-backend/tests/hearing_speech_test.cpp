// whisper-tiny, as ctest's fixture fetched it, on sentences spoken by espeak-ng: the language
// found among the app's and the amount read from what was heard; silence gives no text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ai/offline.hpp"
#include "ai_transcripts.hpp"
#include "models/hub.hpp"
#include "reading/extract.hpp"

namespace {

using quibra::hearing::Whisper;

// Loaded once and shared by the tests of this process. A failure is kept too, as a null pointer,
// so each test must check what it gets before using it.
std::shared_ptr<const Whisper> tiny() {
  static std::shared_ptr<const Whisper> model = [] {
    auto hub = quibra::models::hub_settings_from_environment();
    hub.offline = true;  // fetched by the whisper_tiny fixture
    auto folder = quibra::models::model_folder("openai/whisper-tiny", hub);
    EXPECT_TRUE(folder) << folder.error().message;
    // `EXPECT_TRUE` reports but goes on, so the error has to be caught here before `*folder` is
    // read.
    if (!folder) return std::shared_ptr<const Whisper>();
    auto loaded = Whisper::load(*folder);
    EXPECT_TRUE(loaded) << loaded.error();
    return loaded ? *loaded : std::shared_ptr<const Whisper>();
  }();
  return model;
}

// 16 kHz samples of a WAV file made now by `before` FILE `after` (espeak-ng or sox); a "{}"
// in `after` names the file too.
std::vector<std::int16_t> samples_of(const std::string& before, const std::string& after = "") {
  static int n = 0;
  // The process id and the counter keep files apart when tests run side by side or one test makes
  // several recordings.
  const auto base = std::filesystem::temp_directory_path() /
                    ("quibra-hearing-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
  const std::string wav = base.string() + ".wav", raw = base.string() + ".raw";
  std::string then = after;
  // Runs until no "{}" is left, so it relies on the path itself holding none.
  for (auto at = then.find("{}"); at != std::string::npos; at = then.find("{}"))
    then.replace(at, 2, wav);
  // The file name follows `before` directly, which is why the espeak-ng commands end in "-w". The
  // "&&" makes a failure of either tool the result of the whole command.
  const std::string command = before + " " + wav + " " + then + " && sox " + wav +
                              " -r 16000 -c 1 -b 16 -e signed-integer -t raw " + raw;
  // Not an `ASSERT`, which cannot be used in a function that returns a value; callers may get an
  // empty recording after a failure.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(raw, std::ios::binary);
  std::vector<std::int16_t> pcm;
  // Read in the machine's own byte order, which sox uses for raw output unless told otherwise.
  std::int16_t sample;
  while (in.read(reinterpret_cast<char*>(&sample), 2)) pcm.push_back(sample);
  std::filesystem::remove(wav);
  std::filesystem::remove(raw);
  return pcm;
}

}  // namespace

TEST(HearingSpeech, FindsTheLanguageAndTheAmountOfASpokenExpense) {
  auto whisper = tiny();
  ASSERT_TRUE(whisper);
  struct {
    const char* language;
    // The voice carries its speaking rate along, since the whole string goes behind espeak-ng's
    // "-v".
    const char* voice;
    const char* text;
    double amount;
  } cases[] = {
      {"en", "en-us+f2 -s 150", "Coffee, 15 dollars", 15},
      {"es", "es -s 120", "La farmacia me costó cuarenta euros", 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto pcm = samples_of(std::string("espeak-ng -v ") + c.voice + " '" + c.text + "' -w");
    auto request = quibra::ai::transcripts::user_request();
    // Neither the request nor the last argument names a language, so it has to be found from the
    // sound.
    auto heard = quibra::ai::hear_offline(*whisper, pcm, request, "");
    ASSERT_TRUE(heard) << heard.error();
    EXPECT_FALSE(heard->silence);
    EXPECT_EQ(heard->language, c.language) << heard->text;
    // The amount is read in the language that was heard, as a wrong guess there would spoil the
    // reading too.
    request.language = heard->language;
    auto items = quibra::ai::extract_items(heard->text, request, quibra::ai::transcripts::kToday);
    ASSERT_FALSE(items.empty()) << heard->text;
    EXPECT_DOUBLE_EQ(items[0].amount, c.amount) << heard->text;
  }
}

TEST(HearingSpeech, SilenceAndFaintHissGiveNoTextRatherThanAGuess) {
  auto whisper = tiny();
  ASSERT_TRUE(whisper);
  // Here the WAV name comes before the effect. "-n" is an input without end, so "trim 0 3" is what
  // stops the silence at three seconds, and "-R" makes the hiss the same on each run.
  struct {
    const char* what;
    const char* effect;
  } cases[] = {
      {"three seconds of silence", "trim 0 3"},
      {"a quiet room's hiss", "synth 3 whitenoise vol 0.01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto pcm = samples_of("sox -R -n -r 16000 -c 1 -b 16", c.effect);
    // Without this, a recording that was never made could pass for silence.
    ASSERT_FALSE(pcm.empty());
    auto heard =
        quibra::ai::hear_offline(*whisper, pcm, quibra::ai::transcripts::user_request("en"), "en");
    ASSERT_TRUE(heard) << heard.error();
    EXPECT_TRUE(heard->silence) << heard->text;
    EXPECT_EQ(heard->text, "");
  }
}

TEST(HearingSpeech, OneModelHearsAlikeFromManyThreadsAtOnce) {
  auto whisper = tiny();
  ASSERT_TRUE(whisper);
  auto pcm = samples_of("espeak-ng -v en-us+f2 -s 150 'Coffee, 15 dollars' -w");
  const auto request = quibra::ai::transcripts::user_request("en");
  auto alone = quibra::ai::hear_offline(*whisper, pcm, request, "en");
  ASSERT_TRUE(alone) << alone.error();
  // Sized before the threads start, so each one writes to its own string and no lock is needed.
  std::vector<std::string> heard(4);
  std::vector<std::thread> threads;
  for (auto& text : heard)
    threads.emplace_back([&] {
      auto result = quibra::ai::hear_offline(*whisper, pcm, request, "en");
      // An error is stored as the text, so a failed thread shows up in the comparison below.
      text = result ? result->text : result.error();
    });
  for (auto& thread : threads) thread.join();
  for (const auto& text : heard) EXPECT_EQ(text, alone->text);
}

TEST(HearingSpeech, ARecordingPastItsDeadlineIsGivenUp) {
  auto whisper = tiny();
  ASSERT_TRUE(whisper);
  auto pcm = samples_of("espeak-ng -v en-us+f2 -s 150 'Coffee, 15 dollars' -w");
  // The deadline has passed before the call is made, so the outcome does not depend on how fast
  // the machine is.
  auto heard =
      quibra::ai::hear_offline(*whisper, pcm, quibra::ai::transcripts::user_request("en"), "en",
                               std::chrono::steady_clock::now() - std::chrono::seconds(1));
  ASSERT_FALSE(heard);
  EXPECT_NE(heard.error().find("deadline"), std::string::npos) << heard.error();
}

TEST(HearingSpeech, ARecordingLongerThanTheWindowIsHeardToItsEnd) {
  auto whisper = tiny();
  ASSERT_TRUE(whisper);
  // 31 s of silence, then the sentence: past the model's 30 s window.
  auto pcm = samples_of("espeak-ng -v en-us+f2 -s 150 'Coffee, 15 dollars' -w",
                        "&& sox {} {}.padded.wav pad 31 && mv {}.padded.wav {}");
  // 31 × 16000 = 496000 samples of padding alone: proves that the sentence starts beyond the first
  // window.
  ASSERT_GT(pcm.size(), 31u * 16000);
  auto heard =
      quibra::ai::hear_offline(*whisper, pcm, quibra::ai::transcripts::user_request("en"), "en");
  ASSERT_TRUE(heard) << heard.error();
  EXPECT_NE(heard->text.find("15"), std::string::npos) << heard->text;
}
