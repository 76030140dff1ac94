// The recogniser with pocketsphinx's real model: whatever the user named their categories,
// wallets, currencies and dictionary words, the per-request grammar and language model load
// and a recording is answered, never refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ai/recognizer.hpp"
#include "ai/request.hpp"

namespace {

using quibra::ai::Recognizer;
using quibra::ai::Request;

constexpr const char* kModel = "/usr/share/pocketsphinx/model/en-us";

// Half a second of quiet hiss: enough for a decoder to run to the end of the utterance.
std::vector<std::int16_t> hiss() {
  std::vector<std::int16_t> pcm(8000);
  std::uint32_t x = 12345;
  for (auto& s : pcm) {
    x = x * 1103515245u + 12345u;
    s = static_cast<std::int16_t>(static_cast<int>((x >> 16) % 200) - 100);
  }
  return pcm;
}

Request request_named(const std::string& text) {
  Request r;
  r.language = "en";
  r.categories = {{"c1", {text}, text}};
  r.wallets = {{text, text}};
  r.currencies = {{"MAD", "DH", text, {text, "dirhams"}}};
  r.dictionary_hints = {text};
  return r;
}

TEST(Recognizer, AnyNamesTheUserChoseStillGiveAnAnswer) {
  Recognizer recognizer(kModel);
  const std::vector<std::string> names = {
      "Café Crème",
      "<said> = public; | * + ( ) [ ] / \\ { }",
      "#JSGF V1.0; grammar x;",
      "4x4 rental 2024",
      "\xF0\x9F\x9A\x95 taxi",
      "Marjane Carrefour Careem",
      "o'neil's",
      "",
      std::string(5000, 'z'),
  };
  for (const auto& name : names) {
    SCOPED_TRACE(name.substr(0, 60));
    auto heard = recognizer.transcribe(hiss(), request_named(name));
    EXPECT_TRUE(heard) << (heard ? "" : heard.error());
  }
  // Nothing of the user's own at all, and a correction, which takes the language model.
  Request bare;
  EXPECT_TRUE(recognizer.transcribe(hiss(), bare));
  Request correction = request_named("Groceries");
  correction.is_correction = true;
  EXPECT_TRUE(recognizer.transcribe(hiss(), correction));
}

// Pauses of digital silence get a faint hiss the silence model knows; speech keeps its shape,
// the loudest samples do not wrap around, and the same recording is always heard the same way.
TEST(Recognizer, NoiseFloorFillsDigitalSilenceOnly) {
  std::vector<std::int16_t> pcm(16000, 0);
  for (std::size_t i = 8000; i < 16000; ++i) pcm[i] = i % 2 ? 32767 : -32768;
  auto heard = quibra::ai::with_noise_floor(pcm);
  ASSERT_EQ(heard.size(), pcm.size());
  int silent = 0, far = 0;
  for (std::size_t i = 0; i < 8000; ++i) {
    if (heard[i] == 0) ++silent;
    if (std::abs(heard[i]) > 40) ++far;
  }
  EXPECT_LT(silent, 8000 / 4);
  EXPECT_EQ(far, 0);
  for (std::size_t i = 8000; i < 16000; ++i)
    ASSERT_GT(std::abs(static_cast<int>(heard[i])), 32700) << i;
  EXPECT_EQ(quibra::ai::with_noise_floor(pcm), heard);
}

// A second and a half of quiet (silent or hissing) around half a second of speech: a quarter
// of a second is kept either side of it, and a recording that is speech to its edges, or
// holds no sound at all, is kept whole.
TEST(Recognizer, QuietBeforeAndAfterTheWordsIsLeftOut) {
  auto tone = [](std::size_t samples) {
    std::vector<std::int16_t> pcm(samples);
    for (std::size_t i = 0; i < samples; ++i)
      pcm[i] = static_cast<std::int16_t>(i % 40 < 20 ? 8000 : -8000);
    return pcm;
  };
  auto quiet = [](std::size_t samples, int level) {
    std::vector<std::int16_t> pcm(samples);
    for (std::size_t i = 0; i < samples; ++i)
      pcm[i] = static_cast<std::int16_t>(i % 2 ? level : -level);
    return pcm;
  };
  auto around = [](std::vector<std::int16_t> edge, const std::vector<std::int16_t>& middle) {
    std::vector<std::int16_t> pcm = edge;
    pcm.insert(pcm.end(), middle.begin(), middle.end());
    pcm.insert(pcm.end(), edge.begin(), edge.end());
    return pcm;
  };
  struct Case {
    const char* what;
    std::vector<std::int16_t> pcm;
    std::size_t kept;
  };
  const std::vector<Case> cases = {
      {"digital silence around speech", around(quiet(24000, 0), tone(8000)), 8000 + 2 * 4000},
      {"hiss around speech", around(quiet(24000, 40), tone(8000)), 8000 + 2 * 4000},
      {"speech to the edges", tone(16000), 16000},
      {"no sound at all", quiet(16000, 0), 16000},
      {"nothing", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto kept = quibra::ai::without_edge_quiet(c.pcm);
    EXPECT_EQ(kept.size(), c.kept);
    if (c.pcm.size() == c.kept) {
      EXPECT_EQ(kept, c.pcm);
    }
  }
}

}  // namespace
