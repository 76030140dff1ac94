#pragma once
// Named weights of a checkpoint as float views, their shapes checked where they are asked for.
// Half-precision tensors are widened once at load; float ones are read in place from the map.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ml/safetensors.hpp"
#include "ml/tensor.hpp"

namespace quibra::ml {

class Weights {
 public:
  explicit Weights(std::shared_ptr<const SafeTensors> file) : file_(std::move(file)) {}

  bool has(const std::string& name) const { return file_->find(name) != nullptr; }
  Result<View, std::string> matrix(const std::string& name, std::int64_t rows, std::int64_t cols);
  Result<const float*, std::string> vector(const std::string& name, std::int64_t size);
  // Any shape whose elements multiply to rows × cols (convolution kernels, say).
  Result<View, std::string> flat(const std::string& name, std::int64_t rows, std::int64_t cols);
  Result<Linear, std::string> linear(const std::string& prefix, std::int64_t out, std::int64_t in,
                                     bool bias = true);
  Result<Norm, std::string> norm(const std::string& prefix, std::int64_t size, float eps = 1e-5f);

 private:
  Result<const float*, std::string> floats(const std::string& name,
                                           const std::vector<std::int64_t>& shape, bool exact);
  std::shared_ptr<const SafeTensors> file_;
  std::deque<std::vector<float>> widened_;
};

}  // namespace quibra::ml
