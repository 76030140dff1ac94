/*
 * Computes the matrix products through oneDNN on the CPU and the normalising, activation and
 * lookup loops directly. The products describe the caller's memory by sizes and strides instead of
 * rearranging it. conv1d gathers its windows into a matrix and hands them to linear, while
 * attention runs softmax between two products of its own. A product is waited for before its
 * result is read or returned, so the output is ready when a call comes back. Buffer sizes are the
 * caller's duty, as raw pointers carry none.
 */
#include "ml/ops.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <oneapi/dnnl/dnnl.hpp>
#include <stdexcept>

namespace quibra::ml {

using dnnl::memory;
using Dims = memory::dims;

namespace {

// One engine is built on first use and shared by all Compute objects; the stream, the descriptors
// and the memories of a product must belong to the same engine.
const dnnl::engine& cpu() {
  static const dnnl::engine engine(dnnl::engine::kind::cpu, 0);
  return engine;
}

// Strides count floats, not bytes, one per dimension: {n, in} with strides {in, 1} is a plain
// row-major matrix.
memory::desc strided(const Dims& dims, const Dims& strides) {
  return memory::desc(dims, memory::data_type::f32, strides);
}

}  // namespace

struct Compute::Engine {
  dnnl::stream stream{cpu()};
};

// A thread count of zero or less becomes 1.
Compute::Compute(int threads)
    : threads_(std::max(1, threads)), engine_(std::make_unique<Engine>()) {}
// Defined here because Engine is complete only in this file, and unique_ptr needs the complete
// type to delete it.
Compute::~Compute() = default;

// Writes x.rows × weight.rows floats to y and throws invalid_argument when the input width differs
// from weight.cols. The const_casts serve oneDNN's non-const handles; source, weights and bias are
// only read.
void Compute::linear(View x, const Linear& layer, float* y) {
  const auto n = x.rows, in = x.cols, out = layer.weight.rows;
  if (layer.weight.cols != in)
    throw std::invalid_argument("linear: input width does not match the weight");
  // The checkpoint's [out, in] block read as [in, out] by its strides: no copy of the weights.
  auto src = strided({n, in}, {in, 1});
  // With out = 2 and in = 3, element (i, o) lies at o * 3 + i, so stored row o is read as column
  // o.
  auto weights = strided({in, out}, {1, in});
  auto dst = strided({n, out}, {out, 1});
  // This is a setting of the calling thread, not of this object, so it is renewed before the
  // products.
  omp_set_num_threads(threads_);
  if (layer.bias) {
    // The single bias row is broadcast over all n output rows.
    auto bias = strided({1, out}, {out, 1});
    dnnl::matmul::primitive_desc pd(dnnl::matmul::desc(src, weights, bias, dst), cpu());
    dnnl::matmul(pd).execute(
        engine_->stream,
        {{DNNL_ARG_SRC, memory(src, cpu(), const_cast<float*>(x.values))},
         {DNNL_ARG_WEIGHTS, memory(weights, cpu(), const_cast<float*>(layer.weight.values))},
         {DNNL_ARG_BIAS, memory(bias, cpu(), const_cast<float*>(layer.bias))},
         {DNNL_ARG_DST, memory(dst, cpu(), y)}});
  } else {
    dnnl::matmul::primitive_desc pd(dnnl::matmul::desc(src, weights, dst), cpu());
    dnnl::matmul(pd).execute(
        engine_->stream,
        {{DNNL_ARG_SRC, memory(src, cpu(), const_cast<float*>(x.values))},
         {DNNL_ARG_WEIGHTS, memory(weights, cpu(), const_cast<float*>(layer.weight.values))},
         {DNNL_ARG_DST, memory(dst, cpu(), y)}});
  }
  engine_->stream.wait();
}

Matrix Compute::linear(View x, const Linear& layer) {
  Matrix y(x.rows, layer.weight.rows);
  linear(x, layer, y.data());
  return y;
}

void Compute::attention(const float* q, std::int64_t q_stride, std::int64_t n, const float* k,
                        std::int64_t k_stride, const float* v, std::int64_t v_stride,
                        std::int64_t m, Heads heads, bool causal, std::int64_t first_position,
                        float* out, std::int64_t out_stride) {
  const std::int64_t h = heads.count, dh = heads.size;
  std::vector<float> scores(static_cast<std::size_t>(h * n * m));
  // The heads lie side by side in a row: with dh = 64, head 2 of query 3 starts at 3 * q_stride +
  // 128. The strides split them without a copy.
  auto q_desc = strided({h, n, dh}, {dh, q_stride, 1});
  // The last two strides are swapped, which presents the keys transposed, so the product gives one
  // score per query and key.
  auto kt_desc = strided({h, dh, m}, {dh, 1, k_stride});
  auto s_desc = strided({h, n, m}, {n * m, m, 1});
  omp_set_num_threads(threads_);
  dnnl::primitive_attr scaled;
  // Mask 0 applies one factor to all scores inside the product; a head size of 64 gives 1/8.
  scaled.set_output_scales(0, {1.0f / std::sqrt(static_cast<float>(dh))});
  dnnl::matmul::primitive_desc qk(dnnl::matmul::desc(q_desc, kt_desc, s_desc), scaled, cpu());
  dnnl::matmul(qk).execute(engine_->stream,
                           {{DNNL_ARG_SRC, memory(q_desc, cpu(), const_cast<float*>(q))},
                            {DNNL_ARG_WEIGHTS, memory(kt_desc, cpu(), const_cast<float*>(k))},
                            {DNNL_ARG_DST, memory(s_desc, cpu(), scores.data())}});
  engine_->stream.wait();
  const int threads = threads_;
#pragma omp parallel for num_threads(threads) schedule(static)
  // Rows of all heads are numbered in one run, so row % n recovers the query, and no two threads
  // touch the same line.
  for (std::int64_t row = 0; row < h * n; ++row) {
    float* line = scores.data() + row * m;
    std::int64_t seen = m;
    // With first_position = 4, the query at index 1 sees 4 + 1 + 1 = 6 keys, or m if there are
    // fewer.
    if (causal) seen = std::clamp<std::int64_t>(first_position + row % n + 1, 0, m);
    softmax(line, seen);
    // Hidden keys get weight zero after the softmax, so the visible ones still sum to one and the
    // hidden values add nothing.
    std::fill(line + seen, line + m, 0.0f);
  }
  auto v_desc = strided({h, m, dh}, {dh, v_stride, 1});
  // Writing with out_stride puts the heads back side by side, so no joining step follows.
  auto o_desc = strided({h, n, dh}, {dh, out_stride, 1});
  dnnl::matmul::primitive_desc pv(dnnl::matmul::desc(s_desc, v_desc, o_desc), cpu());
  dnnl::matmul(pv).execute(engine_->stream,
                           {{DNNL_ARG_SRC, memory(s_desc, cpu(), scores.data())},
                            {DNNL_ARG_WEIGHTS, memory(v_desc, cpu(), const_cast<float*>(v))},
                            {DNNL_ARG_DST, memory(o_desc, cpu(), out)}});
  engine_->stream.wait();
}

Matrix Compute::conv1d(View x, const float* weight, const float* bias, std::int64_t out_channels,
                       int kernel, int stride, int pad) {
  const std::int64_t time = x.rows, channels = x.cols;
  // For example, 3000 steps with pad 1, kernel 3 and stride 2 give 2999 / 2 + 1 = 1500.
  const std::int64_t time_out = (time + 2 * pad - kernel) / stride + 1;
  if (time_out <= 0) return Matrix(0, out_channels);
  // Columns laid out [in, kernel] to match the checkpoint's [out, in, kernel] weights.
  Matrix columns(time_out, channels * kernel);
  const int threads = threads_;
#pragma omp parallel for num_threads(threads) schedule(static)
  for (std::int64_t t = 0; t < time_out; ++t) {
    float* column = columns.row(t);
    for (int tap = 0; tap < kernel; ++tap) {
      // With pad 1, step 0 and tap 0 point at -1, which lies in the padding and reads as zero.
      const std::int64_t source = t * stride + tap - pad;
      if (source < 0 || source >= time) {
        for (std::int64_t c = 0; c < channels; ++c) column[c * kernel + tap] = 0.0f;
      } else {
        const float* from = x.row(source);
        for (std::int64_t c = 0; c < channels; ++c) column[c * kernel + tap] = from[c];
      }
    }
  }
  // A window and a filter now have the same flat order, so their dot product is the convolution at
  // that step.
  return linear(columns, Linear{View(weight, out_channels, channels * kernel), bias});
}

// Mean and variance of a row are complete before its first write, which is what lets out equal x.
// The sums are kept in double to limit rounding, and eps keeps a constant row from dividing by
// zero.
void layer_norm(const float* x, float* out, std::int64_t rows, std::int64_t cols,
                const Norm& norm) {
  for (std::int64_t r = 0; r < rows; ++r) {
    const float* in = x + r * cols;
    float* to = out + r * cols;
    double sum = 0.0;
    for (std::int64_t c = 0; c < cols; ++c) sum += in[c];
    const double mean = sum / static_cast<double>(cols);
    double square = 0.0;
    for (std::int64_t c = 0; c < cols; ++c) square += (in[c] - mean) * (in[c] - mean);
    const float scale =
        static_cast<float>(1.0 / std::sqrt(square / static_cast<double>(cols) + norm.eps));
    const float shift = static_cast<float>(mean);
    for (std::int64_t c = 0; c < cols; ++c) {
      float value = (in[c] - shift) * scale;
      if (norm.gamma) value *= norm.gamma[c];
      if (norm.beta) value += norm.beta[c];
      to[c] = value;
    }
  }
}

void layer_norm(float* x, std::int64_t rows, std::int64_t cols, const Norm& norm) {
  layer_norm(x, x, rows, cols, norm);
}

void gelu(float* x, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i)
    x[i] = 0.5f * x[i] * (1.0f + std::erf(x[i] * 0.70710678118654752f));
}

// Subtracting the maximum leaves exponents of at most 0, so exp cannot overflow: {1000, 1000}
// becomes {1, 1} and then {0.5, 0.5}. An empty range returns early, as it has no maximum to read.
void softmax(float* x, std::int64_t count) {
  if (count <= 0) return;
  const float top = *std::max_element(x, x + count);
  double sum = 0.0;
  for (std::int64_t i = 0; i < count; ++i) {
    x[i] = std::exp(x[i] - top);
    sum += x[i];
  }
  const float inverse = static_cast<float>(1.0 / sum);
  for (std::int64_t i = 0; i < count; ++i) x[i] *= inverse;
}

void add(float* x, const float* y, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) x[i] += y[i];
}

// Ids are checked before their row is copied; a bad one throws out_of_range and the partly filled
// matrix is discarded.
Matrix embed(View table, const std::int64_t* ids, std::int64_t count) {
  Matrix rows(count, table.cols);
  for (std::int64_t i = 0; i < count; ++i) {
    if (ids[i] < 0 || ids[i] >= table.rows) throw std::out_of_range("embed: id outside the table");
    std::memcpy(rows.row(i), table.row(ids[i]),
                sizeof(float) * static_cast<std::size_t>(table.cols));
  }
  return rows;
}

}  // namespace quibra::ml
