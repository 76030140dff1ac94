// Whisper's front end and tokenizer without a model: the filterbank's published figures, where
// a tone's energy lands, and byte-level BPE over a hand-made vocabulary.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "hearing/mel.hpp"
#include "hearing/tokenizer.hpp"
#include "hearing/whisper.hpp"

namespace fs = std::filesystem;
using namespace quibra::hearing;

namespace {

// `name` keeps the tests of one process apart; a folder asked for twice is simply used again.
fs::path scratch_folder(const std::string& name) {
  auto dir =
      fs::temp_directory_path() / ("quibra-hearing-test-" + std::to_string(::getpid())) / name;
  fs::create_directories(dir);
  return dir;
}

// The stream is a temporary that closes at the end of the statement, so the text is on disk before
// a loader opens the file.
void write(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// GPT-2's spelling of a byte string: printable Latin-1 bytes as themselves, the others as
// the code points from U+0100 on, in byte order (a space is "Ġ").
std::string spelled(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    unsigned code = b;
    if (!((b >= 0x21 && b <= 0x7E) || (b >= 0xA1 && b <= 0xAC) || (b >= 0xAE))) {
      // Counts the unprintable bytes below `b`. A space, 0x20, has 32 of them before it, so it
      // becomes 256 + 32 = 288, which is U+0120.
      code = 256;
      for (unsigned other = 0; other < b; ++other)
        if (!((other >= 0x21 && other <= 0x7E) || (other >= 0xA1 && other <= 0xAC) ||
              (other >= 0xAE)))
          ++code;
    }
    // Written as UTF-8. The 68 unprintable bytes end at code 323, so two bytes are enough: U+0120
    // gives 0xC4 0xA0.
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

// Bytes, a few merges and the special tokens, as a checkpoint's files spell them.
fs::path tokenizer_folder() {
  auto dir = scratch_folder("tokenizer");
  nlohmann::json vocab = nlohmann::json::object();
  int id = 0;
  // The first 256 ids equal the byte values, so any text can be encoded even where no merge
  // applies.
  for (int b = 0; b < 256; ++b) vocab[spelled(std::string(1, static_cast<char>(b)))] = id++;
  // Order is rank, and each step needs the one before: " t", " ta", " tax", " taxi". The last pair
  // joins two bytes into one Arabic letter, the first of "درهم". The merged tokens take ids 256 to
  // 261.
  const std::vector<std::pair<std::string, std::string>> merges = {
      {" ", "t"}, {" t", "a"}, {" ta", "x"}, {" tax", "i"}, {"3", "5"}, {"\xD8", "\xAF"}};
  std::string merges_text = "#version: 0.2\n";
  for (const auto& [left, right] : merges) {
    vocab[spelled(left + right)] = id++;
    merges_text += spelled(left) + " " + spelled(right) + "\n";
  }
  write(dir / "vocab.json", vocab.dump());
  write(dir / "merges.txt", merges_text);
  // These ids lie well above 261, so a special token cannot be mistaken for one of the vocabulary.
  write(dir / "added_tokens.json", R"({"<|endoftext|>": 1000, "<|fr|>": 1001})");
  return dir;
}

}  // namespace

TEST(LogMel, FilterbankHasTheSlaneyAreaNormalisedWeights) {
  auto filters = mel_filterbank(80);
  // The least and the greatest sum over the bands, with the largest single weight, pin the scale
  // of the whole table. Area normalisation keeps the sums close together although the high bands
  // are much wider.
  float largest = 0, least_row = 1, most_row = 0;
  for (std::int64_t band = 0; band < filters.rows; ++band) {
    double sum = 0;
    for (std::int64_t bin = 0; bin < filters.cols; ++bin) {
      sum += filters.row(band)[bin];
      largest = std::max(largest, filters.row(band)[bin]);
    }
    least_row = std::min<float>(least_row, static_cast<float>(sum));
    most_row = std::max<float>(most_row, static_cast<float>(sum));
  }
  EXPECT_NEAR(largest, 0.025881f, 5e-6);
  EXPECT_NEAR(least_row, 0.02320f, 5e-5);
  EXPECT_NEAR(most_row, 0.02699f, 5e-5);
}

TEST(LogMel, ToneLandsInItsBandAndSilencePadsToTheFloor) {
  quibra::ml::Compute compute(2);
  LogMel mel(80);
  std::vector<float> tone(sample_rate / 2);  // half a second of 1 kHz, then padding
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.5f * std::sin(2 * 3.14159265f * 1000 * i / sample_rate);
  auto features = mel.compute(tone, 100, compute);
  ASSERT_EQ(features.rows, 100);
  ASSERT_EQ(features.cols, 80);
  auto filters = mel_filterbank(80);
  // With Whisper's 400-point FFT at 16 kHz this is exactly 25, so the tone sits on a bin and not
  // between two.
  const int bin = 1000 * fft_size / sample_rate;
  // The band is looked up in the filterbank, as the one that weighs the tone's bin most, rather
  // than written as a number.
  std::int64_t expected = 0;
  for (std::int64_t band = 1; band < 80; ++band)
    if (filters.row(band)[bin] > filters.row(expected)[bin]) expected = band;
  // Whisper's frames are 10 ms apart, so the tone fills about the first 50: frame 25 is in its
  // middle, and frame 90 lies in the padding.
  const float* frame = features.row(25);
  EXPECT_EQ(std::max_element(frame, frame + 80) - frame, expected);
  EXPECT_NEAR(*std::max_element(frame, frame + 80), (features.row(25)[expected]), 0);
  // Past the tone: the floor 8 decades under the loudest value, (x + 4) / 4 scaled.
  const float loudest = *std::max_element(features.values.begin(), features.values.end());
  // Eight decades divided by 4 make the 2.0.
  EXPECT_NEAR(features.row(90)[10], loudest - 2.0f, 1e-4);
}

TEST(Tokenizer, DecodesAndEncodesBytesThroughTheMerges) {
  auto tokenizer = Tokenizer::load(tokenizer_folder());
  ASSERT_TRUE(tokenizer) << tokenizer.error();
  EXPECT_EQ(tokenizer->special("<|fr|>"), 1001);
  EXPECT_EQ(tokenizer->special("<|de|>"), -1);
  struct {
    const char* text;
    // A bound close to the merged length shows that merges were applied. The last two lie above
    // their texts' byte counts, 24 and 19, so those cases test the round trip only.
    std::size_t at_most_tokens;
  } cases[] = {
      {" taxi 35", 4},        // " taxi", " ", "35": merges used
      {"Café, 15 €", 13},     // bytes past ASCII, one token each
      {"تاكسي ٣٥ درهم", 40},  // Arabic script and digits
      {"it's  two   spaces\n", 30},
  };
  for (const auto& c : cases) {
    auto ids = tokenizer->encode(c.text);
    EXPECT_EQ(tokenizer->decode(ids), c.text) << c.text;
    EXPECT_LE(ids.size(), c.at_most_tokens) << c.text;
  }
  EXPECT_EQ(tokenizer->encode(" taxi").size(), 1u);
  // Special tokens are never text.
  auto ids = tokenizer->encode(" taxi");
  // One special token at each end, to show that `decode()` leaves them out wherever they stand.
  ids.push_back(1000);
  ids.insert(ids.begin(), 1001);
  EXPECT_EQ(tokenizer->decode(ids), " taxi");
}

TEST(Whisper, FoldersThatAreNotWhisperAreRefusedClearly) {
  auto other = scratch_folder("bert");
  write(other / "config.json", R"({"model_type": "bert", "hidden_size": 384})");
  auto bert = Whisper::load(other);
  ASSERT_FALSE(bert);
  EXPECT_NE(bert.error().find("not hold a Whisper model"), std::string::npos) << bert.error();

  auto broken = scratch_folder("broken");
  // The right type, but without the other sizes a model needs; the refusal must name the file at
  // fault.
  write(broken / "config.json", R"({"model_type": "whisper", "d_model": 384})");
  auto partial = Whisper::load(broken);
  ASSERT_FALSE(partial);
  EXPECT_NE(partial.error().find("config.json"), std::string::npos) << partial.error();

  // The folder exists but holds nothing, which must also be told as a matter of `config.json`.
  auto missing = Whisper::load(scratch_folder("empty"));
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("config.json"), std::string::npos) << missing.error();
}
