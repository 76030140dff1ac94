#pragma once
// Row-major float matrices and read-only views of weights; the vocabulary of the runtime.
#include <cstdint>
#include <vector>

namespace quibra::ml {

struct Matrix {
  std::int64_t rows = 0, cols = 0;
  std::vector<float> values;

  Matrix() = default;
  Matrix(std::int64_t r, std::int64_t c)
      : rows(r), cols(c), values(static_cast<std::size_t>(r * c), 0.0f) {}
  float* row(std::int64_t i) { return values.data() + i * cols; }
  const float* row(std::int64_t i) const { return values.data() + i * cols; }
  float* data() { return values.data(); }
  const float* data() const { return values.data(); }
};

// A [rows, cols] block of floats owned elsewhere (a mapped checkpoint, or a Matrix).
struct View {
  const float* values = nullptr;
  std::int64_t rows = 0, cols = 0;

  View() = default;
  View(const float* v, std::int64_t r, std::int64_t c) : values(v), rows(r), cols(c) {}
  View(const Matrix& m)
      : values(m.data()), rows(m.rows), cols(m.cols) {}  // NOLINT: a matrix is a view
  const float* row(std::int64_t i) const { return values + i * cols; }
};

// y = x · weightᵀ + bias with weight laid out [out, in], as checkpoints store it.
struct Linear {
  View weight;
  const float* bias = nullptr;  // may be absent
};

struct Norm {
  const float* gamma = nullptr;
  const float* beta = nullptr;
  float eps = 1e-5f;
};

}  // namespace quibra::ml
