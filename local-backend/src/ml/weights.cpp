/*
 * Finds tensors by name, checks their shape and type, and hands them out as 32-bit floats. matrix,
 * flat, vector, linear and norm all end in floats, which returns the mapped bytes themselves when
 * they are aligned f32 and otherwise fills a vector kept in widened_. The pointers own nothing:
 * they rely on this object, which holds both the file and the widened copies.
 */
#include "ml/weights.hpp"

#include <cstring>

namespace quibra::ml {

namespace {

std::string shape_text(const std::vector<std::int64_t>& shape) {
  std::string text = "[";
  for (std::size_t i = 0; i < shape.size(); ++i) text += (i ? ", " : "") + std::to_string(shape[i]);
  return text + "]";
}

// Widens a half by moving the exponent bias from 15 to 127 and the mantissa from 10 to 23 bits:
// 0x3C00 has exponent 15, which becomes 127, so the result is 1.0.
float from_half(std::uint16_t bits) {
  const std::uint32_t sign = (bits & 0x8000u) << 16;
  std::uint32_t exponent = (bits >> 10) & 0x1f, mantissa = bits & 0x3ffu, word;
  if (exponent == 0) {
    if (mantissa == 0) {
      word = sign;
    } else {  // subnormal: shift until the leading one shows
      // For the smallest value, 0x0001, ten shifts bring the one to bit 10 and the exponent from
      // 113 to 103, which is 2^-24. The loop ends because the mantissa is not zero.
      exponent = 127 - 15 + 1;
      while (!(mantissa & 0x400u)) {
        mantissa <<= 1;
        --exponent;
      }
      word = sign | (exponent << 23) | ((mantissa & 0x3ffu) << 13);
    }
  } else if (exponent == 31) {
    // An all-ones exponent stays all ones: infinity with a zero mantissa, NaN otherwise.
    word = sign | 0x7f800000u | (mantissa << 13);
  } else {
    word = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
  }
  float value;
  std::memcpy(&value, &word, 4);
  return value;
}

}  // namespace

Result<const float*, std::string> Weights::floats(const std::string& name,
                                                  const std::vector<std::int64_t>& shape,
                                                  bool exact) {
  const TensorInfo* info = file_->find(name);
  if (!info) return fail("the checkpoint has no tensor " + name);
  std::int64_t wanted = 1;
  for (auto dim : shape) wanted *= dim;
  // With exact the dimensions must agree one by one; without it the element count is enough, so a
  // [512, 80, 3] kernel passes as 512 × 240.
  if (exact ? info->shape != shape : info->elements() != wanted)
    return fail("tensor " + name + " is " + shape_text(info->shape) + ", expected " +
                shape_text(shape));
  const auto count = static_cast<std::size_t>(info->elements());
  switch (info->dtype) {
    case DType::f32:
      // Mapped data starts after an arbitrary-length header, so alignment is not promised.
      if (reinterpret_cast<std::uintptr_t>(info->bytes.data()) % alignof(float) == 0)
        return reinterpret_cast<const float*>(info->bytes.data());
      // Growing a deque at its end leaves the existing vectors in place, so pointers given out
      // earlier stay valid.
      widened_.emplace_back(count);
      std::memcpy(widened_.back().data(), info->bytes.data(), count * 4);
      return widened_.back().data();
    case DType::f16:
    case DType::bf16: {
      auto& out = widened_.emplace_back(count);
      for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t bits;
        // Copied bytewise because the mapped data may not be aligned for a 16-bit read.
        std::memcpy(&bits, info->bytes.data() + 2 * i, 2);
        if (info->dtype == DType::f16) {
          out[i] = from_half(bits);
        } else {
          // A bf16 is the upper half of a 32-bit float: 0x3F80 becomes 0x3F800000, which is 1.0.
          const std::uint32_t word = static_cast<std::uint32_t>(bits) << 16;
          std::memcpy(&out[i], &word, 4);
        }
      }
      return out.data();
    }
    default:
      return fail("tensor " + name + " is not a floating-point tensor");
  }
}

Result<View, std::string> Weights::matrix(const std::string& name, std::int64_t rows,
                                          std::int64_t cols) {
  return View(TRY(floats(name, {rows, cols}, true)), rows, cols);
}

Result<View, std::string> Weights::flat(const std::string& name, std::int64_t rows,
                                        std::int64_t cols) {
  return View(TRY(floats(name, {rows, cols}, false)), rows, cols);
}

Result<const float*, std::string> Weights::vector(const std::string& name, std::int64_t size) {
  return floats(name, {size}, true);
}

Result<Linear, std::string> Weights::linear(const std::string& prefix, std::int64_t out,
                                            std::int64_t in, bool bias) {
  // The bias stays null unless asked for, which Compute::linear takes as no bias.
  Linear layer{TRY(matrix(prefix + ".weight", out, in)), nullptr};
  if (bias) layer.bias = TRY(vector(prefix + ".bias", out));
  return layer;
}

Result<Norm, std::string> Weights::norm(const std::string& prefix, std::int64_t size, float eps) {
  return Norm{TRY(vector(prefix + ".weight", size)), TRY(vector(prefix + ".bias", size)), eps};
}

}  // namespace quibra::ml
