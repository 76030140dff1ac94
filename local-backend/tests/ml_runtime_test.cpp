// The model runtime without any model: hand-made checkpoints and kernels on cases worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "ml/ops.hpp"
#include "ml/safetensors.hpp"
#include "ml/weights.hpp"

namespace fs = std::filesystem;
using namespace quibra::ml;

namespace {

fs::path scratch_file(const std::string& name) {
  auto dir = fs::temp_directory_path() / ("quibra-ml-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir / name;
}

std::string le64(std::uint64_t value) {
  std::string bytes(8, '\0');
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
  return bytes;
}

// A checkpoint written byte by byte: header text as given, then `data`.
fs::path checkpoint(const std::string& name, const std::string& header, const std::string& data,
                    std::uint64_t claimed_header = 0) {
  auto path = scratch_file(name);
  std::ofstream out(path, std::ios::binary);
  out << le64(claimed_header ? claimed_header : header.size()) << header << data;
  return path;
}

std::string floats(std::initializer_list<float> values) {
  std::string bytes;
  for (float v : values) bytes.append(reinterpret_cast<const char*>(&v), 4);
  return bytes;
}

const std::string two_tensors =
    R"({"__metadata__":{"format":"pt"},"w":{"dtype":"F32","shape":[2,2],"data_offsets":[0,16]},)"
    R"("b":{"dtype":"F32","shape":[2],"data_offsets":[16,24]}})";

}  // namespace

TEST(SafeTensors, ReadsTensorsOfAGoodFileInPlace) {
  auto file =
      SafeTensors::open(checkpoint("good.safetensors", two_tensors, floats({1, 2, 3, 4, 5, 6})));
  ASSERT_TRUE(file) << file.error();
  Weights weights(*file);
  auto w = weights.matrix("w", 2, 2);
  ASSERT_TRUE(w) << w.error();
  EXPECT_EQ(w->row(1)[0], 3.0f);
  auto b = weights.vector("b", 2);
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ((*b)[1], 6.0f);
  EXPECT_FALSE(weights.matrix("w", 4, 1)) << "a shape other than the stored one is refused";
  EXPECT_FALSE(weights.vector("missing", 1));
}

TEST(SafeTensors, RefusesFilesWhoseHeaderLies) {
  const std::string six = floats({1, 2, 3, 4, 5, 6});
  struct Case {
    const char* what;
    std::string header, data;
    std::uint64_t claimed_header;
  } cases[] = {
      {"truncated data", two_tensors, floats({1, 2, 3}), 0},
      {"header longer than the file", two_tensors, six, 4096},
      {"huge header", two_tensors, six, std::uint64_t{1} << 40},
      {"overlapping offsets",
       R"({"a":{"dtype":"F32","shape":[2],"data_offsets":[0,8]},"b":{"dtype":"F32","shape":[2],"data_offsets":[4,12]}})",
       six, 0},
      {"unknown dtype", R"({"a":{"dtype":"Q4","shape":[2],"data_offsets":[0,8]}})", six, 0},
      {"size not elements times dtype", R"({"a":{"dtype":"F16","shape":[2],"data_offsets":[0,8]}})",
       six, 0},
      {"offsets reversed", R"({"a":{"dtype":"F32","shape":[0],"data_offsets":[8,0]}})", six, 0},
      {"shape that overflows",
       R"({"a":{"dtype":"F32","shape":[4294967296,4294967296,4],"data_offsets":[0,0]}})", six, 0},
      {"negative dimension", R"({"a":{"dtype":"F32","shape":[-2],"data_offsets":[0,8]}})", six, 0},
      {"header not JSON", "{\"a\":", six, 0},
      {"entry without offsets", R"({"a":{"dtype":"F32","shape":[2]}})", six, 0},
  };
  int index = 0;
  for (const auto& c : cases) {
    auto path = checkpoint("bad" + std::to_string(index++) + ".safetensors", c.header, c.data,
                           c.claimed_header);
    EXPECT_FALSE(SafeTensors::open(path)) << c.what;
  }
  auto empty = scratch_file("empty.safetensors");
  std::ofstream(empty).put('x');
  EXPECT_FALSE(SafeTensors::open(empty));
  EXPECT_FALSE(SafeTensors::open(scratch_file("absent.safetensors")));
}

TEST(SafeTensors, WidensHalfPrecisionTensors) {
  // 1.0, -2.0, 0.5 in IEEE half; 1.0 and -3.0 in bfloat16.
  std::string half = {'\x00', '\x3c', '\x00', '\xc0', '\x00', '\x38', '\x00', '\x00'};
  std::string brain = {'\x80', '\x3f', '\x40', '\xc0'};
  auto file = SafeTensors::open(checkpoint(
      "half.safetensors",
      R"({"h":{"dtype":"F16","shape":[3],"data_offsets":[0,6]},"z":{"dtype":"BF16","shape":[2],"data_offsets":[8,12]}})",
      half + brain));
  ASSERT_TRUE(file) << file.error();
  Weights weights(*file);
  auto h = weights.vector("h", 3);
  ASSERT_TRUE(h) << h.error();
  EXPECT_EQ((*h)[0], 1.0f);
  EXPECT_EQ((*h)[1], -2.0f);
  EXPECT_EQ((*h)[2], 0.5f);
  auto z = weights.vector("z", 2);
  ASSERT_TRUE(z) << z.error();
  EXPECT_EQ((*z)[1], -3.0f);
}

TEST(Kernels, LinearMultipliesByTheStoredOutInWeights) {
  Compute compute(2);
  const float x[] = {1, 2, 3, 4, 5, 6};   // [2, 3]
  const float w[] = {1, 0, -1, 2, 1, 0};  // [out 2, in 3]
  const float b[] = {10, 20};
  for (const float* bias : {static_cast<const float*>(nullptr), b}) {
    auto y = compute.linear(View(x, 2, 3), Linear{View(w, 2, 3), bias});
    const float add0 = bias ? 10 : 0, add1 = bias ? 20 : 0;
    EXPECT_EQ(y.row(0)[0], -2 + add0);
    EXPECT_EQ(y.row(0)[1], 4 + add1);
    EXPECT_EQ(y.row(1)[0], -2 + add0);
    EXPECT_EQ(y.row(1)[1], 13 + add1);
  }
}

TEST(Kernels, LayerNormGeluSoftmaxMatchHandWorkedValues) {
  float x[] = {1, 2, 3, 4};
  const float gamma[] = {1, 1, 2, 2}, beta[] = {0, 0, 0, 1};
  layer_norm(x, 1, 4, Norm{gamma, beta, 0.0f});
  // mean 2.5, variance 1.25
  const float s = 1.0f / std::sqrt(1.25f);
  EXPECT_NEAR(x[0], -1.5f * s, 1e-6);
  EXPECT_NEAR(x[2], 2 * 0.5f * s, 1e-6);
  EXPECT_NEAR(x[3], 2 * 1.5f * s + 1, 1e-6);

  float g[] = {0.0f, 1.0f, -1.0f, 3.0f};
  gelu(g, 4);
  EXPECT_EQ(g[0], 0.0f);
  EXPECT_NEAR(g[1], 0.8413447f, 1e-6);   // Φ(1)
  EXPECT_NEAR(g[2], -0.1586553f, 1e-6);  // -(1 - Φ(1))
  EXPECT_NEAR(g[3], 2.9959502f, 1e-6);

  float p[] = {1000.0f, 1000.0f + std::log(3.0f)};  // large values must not overflow
  softmax(p, 2);
  EXPECT_NEAR(p[0], 0.25f, 1e-4);
  EXPECT_NEAR(p[1], 0.75f, 1e-4);
}

TEST(Kernels, AttentionWeighsValuesByScaledScoresPerHead) {
  Compute compute(2);
  // Two heads of size 1: scale is 1, so the scores are q·k.
  const float q[] = {0, std::log(3.0f), std::log(3.0f), 0};  // [n 2, 2]: head 0 then head 1
  const float k[] = {1, 0, 0, 1};                            // [m 2, 2]
  const float v[] = {10, 1, 20, 2};
  float out[4];
  compute.attention(q, 2, 2, k, 2, v, 2, 2, {2, 1}, false, 0, out, 2);
  // head 0, query 0: scores (0, 0) → 15; query 1: (ln 3, 0) → 0.75·10 + 0.25·20
  EXPECT_NEAR(out[0], 15.0f, 1e-4);
  EXPECT_NEAR(out[2], 12.5f, 1e-4);
  // head 1, query 0: scores (0, log 3) → 0.25·1 + 0.75·2; query 1: (0, 0) → 1.5
  EXPECT_NEAR(out[1], 1.75f, 1e-4);
  EXPECT_NEAR(out[3], 1.5f, 1e-4);

  // Causal from position 0: the first query sees only the first key.
  compute.attention(q, 2, 2, k, 2, v, 2, 2, {2, 1}, true, 0, out, 2);
  EXPECT_NEAR(out[0], 10.0f, 1e-4);
  EXPECT_NEAR(out[1], 1.0f, 1e-4);
  EXPECT_NEAR(out[2], 12.5f, 1e-4);
}

TEST(Kernels, ConvolutionPadsAndStridesOverTime) {
  Compute compute(1);
  // One channel in, one out, kernel (1, 2, 3), bias 1, over x = 1 2 3 4.
  const float x[] = {1, 2, 3, 4};
  const float w[] = {1, 2, 3};
  const float b[] = {1};
  auto same = compute.conv1d(View(x, 4, 1), w, b, 1, 3, 1, 1);
  ASSERT_EQ(same.rows, 4);
  // y[t] = x[t-1] + 2x[t] + 3x[t+1] + 1
  EXPECT_EQ(same.row(0)[0], 0 + 2 + 6 + 1);
  EXPECT_EQ(same.row(1)[0], 1 + 4 + 9 + 1);
  EXPECT_EQ(same.row(3)[0], 3 + 8 + 0 + 1);
  auto halved = compute.conv1d(View(x, 4, 1), w, b, 1, 3, 2, 1);
  ASSERT_EQ(halved.rows, 2);
  EXPECT_EQ(halved.row(1)[0], 2 + 6 + 12 + 1);

  // Two channels in: the weight's [out, in, kernel] order is honoured.
  const float x2[] = {1, 10, 2, 20};      // [time 2, in 2]
  const float w2[] = {0, 1, 0, 0, 0, 1};  // channel 0 centre tap, channel 1 right tap
  auto mixed = compute.conv1d(View(x2, 2, 2), w2, nullptr, 1, 3, 1, 1);
  EXPECT_EQ(mixed.row(0)[0], 1 + 20);
  EXPECT_EQ(mixed.row(1)[0], 2 + 0);
}

TEST(Kernels, EmbeddingRefusesIdsOutsideTheTable) {
  const float table[] = {1, 2, 3, 4, 5, 6};
  const std::int64_t ids[] = {2, 0};
  auto rows = embed(View(table, 3, 2), ids, 2);
  EXPECT_EQ(rows.row(0)[1], 6);
  EXPECT_EQ(rows.row(1)[0], 1);
  const std::int64_t bad[] = {3};
  EXPECT_THROW(embed(View(table, 3, 2), bad, 1), std::out_of_range);
}

TEST(Kernels, ProductsAgreeWithPlainLoopsAtSizesWhereOneDnnChangesKernels) {
  Compute compute(2);
  auto filled = [](std::int64_t rows, std::int64_t cols, int seed) {
    Matrix m(rows, cols);
    for (std::int64_t i = 0; i < rows * cols; ++i)
      m.values[i] = static_cast<float>(((i * 7919 + seed) % 97) - 48) / 50.0f;
    return m;
  };
  for (std::int64_t n : {1, 37, 300}) {
    auto x = filled(n, 70, 1), w = filled(50, 70, 2), b = filled(1, 50, 3);
    auto y = compute.linear(x, Linear{w, b.data()});
    for (std::int64_t i = 0; i < n; i += 7)
      for (std::int64_t o = 0; o < 50; o += 3) {
        double sum = b.values[o];
        for (std::int64_t k = 0; k < 70; ++k) sum += x.row(i)[k] * w.row(o)[k];
        ASSERT_NEAR(y.row(i)[o], sum, 1e-3) << n << " rows, " << i << "," << o;
      }
  }
  // Attention with four heads of 8 over keys held in wider rows (a fused key/value buffer).
  const int heads = 4, size = 8;
  auto q = filled(5, heads * size, 4), kv = filled(9, 2 * heads * size, 5);
  Matrix out(5, heads * size);
  compute.attention(q.data(), q.cols, 5, kv.data(), kv.cols, kv.data() + heads * size, kv.cols, 9,
                    {heads, size}, true, 4, out.data(), out.cols);
  for (int h = 0; h < heads; ++h)
    for (std::int64_t i = 0; i < 5; ++i) {
      const std::int64_t seen = 4 + i + 1 < 9 ? 4 + i + 1 : 9;
      std::vector<float> p(seen);
      for (std::int64_t j = 0; j < seen; ++j) {
        double dot = 0;
        for (int d = 0; d < size; ++d) dot += q.row(i)[h * size + d] * kv.row(j)[h * size + d];
        p[j] = static_cast<float>(dot / std::sqrt(static_cast<double>(size)));
      }
      softmax(p.data(), seen);
      for (int d = 0; d < size; ++d) {
        double expected = 0;
        for (std::int64_t j = 0; j < seen; ++j)
          expected += p[j] * kv.row(j)[heads * size + h * size + d];
        ASSERT_NEAR(out.row(i)[h * size + d], expected, 1e-4) << "head " << h << " query " << i;
      }
    }
}
