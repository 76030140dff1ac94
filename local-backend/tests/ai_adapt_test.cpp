// Hearing a recording more than once: the model's weights converted for the training tools, a
// voice the first pass confused heard right by the adapted second, a description word taken
// from the language model where it fits better, and a first pass that stands when the tools
// are not there, and an amount that takes back the syllables a word before it took.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ai/adapt.hpp"
#include "ai/conditioning.hpp"
#include "ai/decode.hpp"
#include "ai/grammar.hpp"
#include "ai/passes.hpp"
#include "ai/pronunciation.hpp"
#include "ai/recognizer.hpp"
#include "ai/request.hpp"
#include "ai_fixture.hpp"
#include "reading/text.hpp"

namespace {

constexpr const char* kModel = "/usr/share/pocketsphinx/model/en-us";

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string temp_dir() {
  char dir[] = "/tmp/quibra-adapt-test-XXXXXX";
  return mkdtemp(dir) ? dir : "";
}

// The sentence as espeak-ng says it, decoded as the service decodes a recording.
std::vector<std::int16_t> spoken(const std::string& voice, int speed, const std::string& text) {
  std::string dir = temp_dir();
  std::string wav = dir + "/said.wav";
  std::string command =
      "espeak-ng -v " + voice + " -s " + std::to_string(speed) + " -w " + wav + " '" + text + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  auto pcm = quibra::ai::decode_to_pcm16k(read_all(wav), 60);
  std::filesystem::remove_all(dir);
  return pcm ? *pcm : std::vector<std::int16_t>{};
}

quibra::ai::Request english_request() {
  // Parts are views: the texts they show must outlive the parse.
  const std::string wallets = ai_fixture::wallets().dump(),
                    categories = ai_fixture::categories().dump(),
                    currencies = ai_fixture::currencies().dump();
  std::multimap<std::string, quibra::ai::Part> parts = {
      {"audio", {"x", "voice-expense.wav", "audio/wav"}},
      {"wallets", {wallets, "", ""}},
      {"categories", {categories, "", ""}},
      {"currencies", {currencies, "", ""}},
      {"language", {"en", "", ""}}};
  return *quibra::ai::parse_request(parts);
}

// Every tied state's weights over its Gaussians add up to about one (the compressed form
// drops the smallest): read in the wrong order, they would not.
TEST(Adaptation, TheModelsWeightsConvertToTheToolsForm) {
  auto weights =
      quibra::ai::mixture_weights_from_sendump(read_all(std::string(kModel) + "/en-us/sendump"));
  ASSERT_TRUE(weights) << weights.error();
  const std::string& bytes = *weights;
  ASSERT_EQ(bytes.rfind("s3\n", 0), 0u);
  std::size_t at = bytes.find("endhdr\n");
  ASSERT_NE(at, std::string::npos);
  at += 7;
  ASSERT_EQ(at % 4, 0u);
  std::uint32_t head[5];
  std::memcpy(head, bytes.data() + at, sizeof head);
  EXPECT_EQ(head[0], 0x11223344u);
  const std::uint32_t states = head[1], streams = head[2], gaussians = head[3];
  EXPECT_GT(states, 1000u);
  EXPECT_EQ(streams, 3u);
  EXPECT_EQ(gaussians, 128u);
  ASSERT_EQ(head[4], states * streams * gaussians);
  ASSERT_EQ(bytes.size(), at + sizeof head + head[4] * sizeof(float));
  std::vector<float> w(head[4]);
  std::memcpy(w.data(), bytes.data() + at + sizeof head, w.size() * sizeof(float));
  for (std::size_t row = 0; row < states * streams; ++row) {
    double sum = 0;
    for (std::size_t g = 0; g < gaussians; ++g) sum += w[row * gaussians + g];
    ASSERT_GT(sum, 0.85) << row;
    ASSERT_LT(sum, 1.0001) << row;
  }
}

TEST(Adaptation, BrokenWeightsAreRefused) {
  auto header = [](const std::string& text) {
    std::uint32_t n = static_cast<std::uint32_t>(text.size() + 1);
    return std::string(reinterpret_cast<const char*>(&n), 4) + text + '\0';
  };
  auto number = [](std::uint32_t n) { return std::string(reinterpret_cast<const char*>(&n), 4); };
  const std::string good_head = header("title") + header("feature_count 1") + number(0);
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"empty", "", false},
      {"a header longer than the file", number(40) + "short", false},
      {"no end of the headers", header("title"), false},
      {"clustered", header("cluster_count 4") + number(0) + number(2) + number(2), false},
      {"fewer weights than it says", good_head + number(2) + number(3) + "abc", false},
      {"no feature count", header("title") + number(0) + number(1) + number(1) + "a", false},
      {"complete", good_head + number(2) + number(3) + "abcdef", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(static_cast<bool>(quibra::ai::mixture_weights_from_sendump(c.bytes)), c.ok);
  }
}

TEST(Adaptation, OnlyAWholeTransformThatMovesTheModelIsUsed) {
  auto stream = [](double diagonal, double shift, const char* extra = "") {
    std::string s = "2\n";
    s += std::to_string(diagonal) + " 0\n0 " + std::to_string(diagonal) + "\n";
    s += std::to_string(shift) + " 0\n1 1\n";
    return s + extra;
  };
  struct Case {
    const char* what;
    std::string text;
    bool used;
  };
  const std::vector<Case> cases = {
      {"learnt a scale", "1\n1\n" + stream(1.2, 0), true},
      {"learnt a shift", "1\n1\n" + stream(1, 0.5), true},
      {"the identity (nothing to learn from)", "1\n1\n" + stream(1, 0), false},
      {"one of two streams moved", "1\n2\n" + stream(1, 0) + stream(1, 0.5), true},
      {"cut short", "1\n2\n" + stream(1.2, 0), false},
      {"not a number", "1\n1\n2\nnan 0\n0 1\n0 0\n1 1\n", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(quibra::ai::transform_moves_the_model(c.text), c.used);
  }
}

// espeak's voices are far from those the model learnt: unadapted, "seventy five" comes out as
// "to monday five"; the pass with the model moved towards the voice hears it.
TEST(Adaptation, TheSecondPassHearsWhatTheFirstConfused) {
  auto pcm = spoken("en-us+m7", 165, "Groceries, 75 dollars");
  ASSERT_FALSE(pcm.empty());
  quibra::ai::Recognizer recognizer(kModel);
  auto heard = recognizer.transcribe(pcm, english_request());
  ASSERT_TRUE(heard) << heard.error();
  EXPECT_NE(heard->find("seventy five dollars"), std::string::npos) << *heard;

  auto first = recognizer.transcribe(pcm, english_request(),
                                     quibra::ai::Recognizer::Search::grammar_unadapted);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->find("seventy five"), std::string::npos) << *first;
}

// The grammar's search kept "new fruit"; the language model heard "shoes", which aligned over
// the whole recording fits the sound better, and the amount stays the grammar's.
TEST(Adaptation, ADescriptionWordTheLanguageModelHeardBetterIsTaken) {
  auto pcm = spoken("en-us+f2", 170, "New shoes, 450 dirhams");
  ASSERT_FALSE(pcm.empty());
  quibra::ai::Recognizer recognizer(kModel);
  auto heard = recognizer.transcribe(pcm, english_request(),
                                     quibra::ai::Recognizer::Search::grammar_unadapted);
  ASSERT_TRUE(heard) << heard.error();
  EXPECT_NE(heard->find("new shoes four hundred fifty dirhams"), std::string::npos) << *heard;
}

// An amount whose first syllables the grammar's search gave to a free word before it is heard
// again with that word free to join it; an amount heard right keeps the word before it, and
// no word the sentence did not have is added.
TEST(Adaptation, AnAmountTakesBackTheSyllablesAWordBeforeItTook) {
  struct Case {
    const char *voice, *said, *heard, *want;
  } cases[] = {
      {"en-us+m4", "Medicine, 70 dirhams", "medicine tip ninety dirhams",
       "medicine seventy dirhams"},
      {"en-us+f2", "Bus ticket, 8 dirhams", "bus ticket eight dirhams", "bus ticket eight dirhams"},
      {"en-us", "Coffee, 15 dirhams", "coffee fifteen dirhams", "coffee fifteen dirhams"},
      {"en-us+m3", "Taxi, 50 dirhams, and tea, 20 dirhams",
       "taxi fifty dirhams and tea up twenty dirhams", "taxi fifty dirhams and tea twenty dirhams"},
  };
  quibra::ai::Pronunciations pronunciations;
  ASSERT_TRUE(pronunciations.load(kModel));
  const auto request = english_request();
  auto grammar = quibra::ai::build_grammar(
      request, [&](const std::string& w) { return pronunciations.known(w); });
  const std::string dict = pronunciations.dictionary_for(grammar.words);
  const std::string hmm = std::string(kModel) + "/en-us";
  quibra::ai::Adaptation adaptation(hmm, "/usr/lib/sphinxtrain");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    const auto pcm = quibra::ai::with_noise_floor(spoken(c.voice, 160, c.said));
    ASSERT_FALSE(pcm.empty());
    // As after the second pass: the model moved towards the voice by what was heard.
    std::string dir = temp_dir();
    auto transform = adaptation.estimate(pcm, quibra::ai::words_of(c.heard), dict, dir);
    ASSERT_TRUE(transform);
    EXPECT_EQ(
        quibra::ai::amounts_with_the_word_before(hmm, dict, grammar.jsgf, grammar.currency_words,
                                                 c.heard, pcm, {"-mllr", *transform}),
        c.want);
    std::filesystem::remove_all(dir);
  }
}

// Without the training tools (or with a transcript that cannot be aligned) nothing is
// estimated, nothing is left behind, and the recogniser answers with its first pass.
TEST(Adaptation, WithoutTheToolsTheFirstPassStands) {
  auto pcm = spoken("en-us", 160, "Coffee, 15 dirhams");
  ASSERT_FALSE(pcm.empty());
  std::string dir = temp_dir();
  quibra::ai::Adaptation missing(std::string(kModel) + "/en-us", "/nonexistent");
  EXPECT_FALSE(missing.estimate(pcm, {"coffee", "fifteen", "dirhams"}, "", dir));
  quibra::ai::Adaptation tools(std::string(kModel) + "/en-us", "/usr/lib/sphinxtrain");
  EXPECT_FALSE(tools.estimate(pcm, {}, "", dir));
  // Words the pronunciations do not hold cannot be aligned.
  EXPECT_FALSE(tools.estimate(pcm, {"coffee", "fifteen", "dirhams"}, "coffee K AO F IY\n", dir));
  std::filesystem::remove_all(dir);

  quibra::ai::Recognizer without(kModel, "/nonexistent");
  auto heard = without.transcribe(pcm, english_request());
  ASSERT_TRUE(heard) << heard.error();
  EXPECT_EQ(*heard, *quibra::ai::Recognizer(kModel).transcribe(
                        pcm, english_request(), quibra::ai::Recognizer::Search::grammar_unadapted));
}

}  // namespace
