#pragma once
// A safetensors file mapped read-only. Every field of the header is checked before any tensor is
// handed out, so a truncated or hostile file is refused at open, not while computing.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace quibra::ml {

enum class DType { f32, f16, bf16, i64, i32, i16, i8, u8, f64, boolean };

std::size_t size_of(DType);

struct TensorInfo {
  DType dtype;
  std::vector<std::int64_t> shape;
  std::span<const std::byte> bytes;

  std::int64_t elements() const;
};

class SafeTensors {
 public:
  // Headers beyond this are refused: real checkpoints carry a few hundred kilobytes.
  static constexpr std::uint64_t max_header_bytes = 100u << 20;

  static Result<std::shared_ptr<const SafeTensors>, std::string> open(
      const std::filesystem::path& file);

  const TensorInfo* find(const std::string& name) const;
  const std::map<std::string, TensorInfo>& tensors() const { return tensors_; }
  ~SafeTensors();
  SafeTensors(const SafeTensors&) = delete;
  SafeTensors& operator=(const SafeTensors&) = delete;

 private:
  SafeTensors() = default;
  void* map_ = nullptr;
  std::size_t map_size_ = 0;
  std::map<std::string, TensorInfo> tensors_;
};

}  // namespace quibra::ml
