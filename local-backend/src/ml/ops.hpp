#pragma once
// The products (on oneDNN) and the kernels around them. A Compute belongs to one caller at a
// time: it holds the stream and the thread count, nothing the model owns.
#include <cstdint>
#include <memory>

#include "ml/tensor.hpp"

namespace quibra::ml {

class Compute {
 public:
  explicit Compute(int threads = 2);
  ~Compute();
  Compute(const Compute&) = delete;
  Compute& operator=(const Compute&) = delete;

  int threads() const { return threads_; }

  // y[n, out] = x[n, in] · weightᵀ (+ bias).
  void linear(View x, const Linear& layer, float* y);
  Matrix linear(View x, const Linear& layer);

  // Multi-head scaled dot-product attention. q is [n, heads·head_dim] with row stride q_stride;
  // k and v are [m, heads·head_dim] with their own row strides. With `causal`, query i sits at
  // position first_position + i and sees keys 0…first_position + i only. out is [n,
  // heads·head_dim].
  struct Heads {
    int count;
    int size;
  };
  void attention(const float* q, std::int64_t q_stride, std::int64_t n, const float* k,
                 std::int64_t k_stride, const float* v, std::int64_t v_stride, std::int64_t m,
                 Heads heads, bool causal, std::int64_t first_position, float* out,
                 std::int64_t out_stride);

  // 1-D convolution over time: x is [time, in_channels]; weight is [out, in, kernel] as stored by
  // checkpoints. Zero padding of `pad` each side. Returns [time_out, out_channels].
  Matrix conv1d(View x, const float* weight, const float* bias, std::int64_t out_channels,
                int kernel, int stride, int pad);

 private:
  struct Engine;
  int threads_;
  std::unique_ptr<Engine> engine_;
};

void layer_norm(float* x, std::int64_t rows, std::int64_t cols, const Norm& norm);
// Copies x into out (which may equal x) normalised: the pre-norm blocks keep their residual.
void layer_norm(const float* x, float* out, std::int64_t rows, std::int64_t cols, const Norm& norm);
void gelu(float* x, std::int64_t count);  // exact: x·Φ(x) through erf
void softmax(float* x, std::int64_t count);
void add(float* x, const float* y, std::int64_t count);
// Rows of an embedding table picked by id; ids out of range are the caller's fault and refused.
Matrix embed(View table, const std::int64_t* ids, std::int64_t count);

}  // namespace quibra::ml
