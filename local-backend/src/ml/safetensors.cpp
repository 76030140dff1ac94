/*
 * Maps a checkpoint file and builds a table from tensor names to spans that point straight into
 * the mapping. open reads the length prefix, parses the JSON after it, checks each tensor entry
 * against the data that follows and refuses overlapping ones. The result is shared and const, and
 * its destructor removes the mapping, so a span must not outlive the last holder of the object.
 * Failures come back as text that begins with the file's path.
 */
#include "ml/safetensors.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>

namespace quibra::ml {

// Gives the bytes per element, which open multiplies by the shape to check a tensor's extent.
std::size_t size_of(DType type) {
  switch (type) {
    case DType::f64:
    case DType::i64:
      return 8;
    case DType::f32:
    case DType::i32:
      return 4;
    case DType::f16:
    case DType::bf16:
    case DType::i16:
      return 2;
    case DType::i8:
    case DType::u8:
    case DType::boolean:
      return 1;
  }
  return 0;
}

// An empty shape is a scalar and counts 1; a zero dimension makes the count 0.
std::int64_t TensorInfo::elements() const {
  std::int64_t count = 1;
  for (auto dim : shape) count *= dim;
  return count;
}

namespace {

// The match is exact and case-sensitive; an unknown name yields nullopt, which open reports
// together with the name.
std::optional<DType> dtype_named(const std::string& name) {
  static const std::map<std::string, DType> names = {
      {"F32", DType::f32}, {"F16", DType::f16},     {"BF16", DType::bf16}, {"I64", DType::i64},
      {"I32", DType::i32}, {"I16", DType::i16},     {"I8", DType::i8},     {"U8", DType::u8},
      {"F64", DType::f64}, {"BOOL", DType::boolean}};
  auto found = names.find(name);
  if (found == names.end()) return std::nullopt;
  return found->second;
}

// The byte range of one tensor, end exclusive, kept with its name for the overlap check.
struct Span {
  std::uint64_t begin, end;
  std::string name;
};

}  // namespace

// map_ is null when the mapping failed, and then there is nothing to release.
SafeTensors::~SafeTensors() {
  if (map_) munmap(map_, map_size_);
}

const TensorInfo* SafeTensors::find(const std::string& name) const {
  auto found = tensors_.find(name);
  return found == tensors_.end() ? nullptr : &found->second;
}

Result<std::shared_ptr<const SafeTensors>, std::string> SafeTensors::open(
    const std::filesystem::path& file) {
  const std::string where = file.string() + ": ";
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(where + std::strerror(errno));
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    ::close(fd);
    return fail(where + std::strerror(errno));
  }
  const auto file_size = static_cast<std::uint64_t>(st.st_size);
  // The length prefix takes 8 bytes; this check also keeps the later file_size - 8 from wrapping
  // around.
  if (file_size < 8) {
    ::close(fd);
    return fail(where + "too short for a safetensors header");
  }
  // The constructor is private, so make_shared cannot reach it. From here on an early return
  // destroys self, which also unmaps the file.
  std::shared_ptr<SafeTensors> self(new SafeTensors());
  self->map_size_ = file_size;
  // The mapping stays valid after the descriptor is closed.
  self->map_ = mmap(nullptr, file_size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (self->map_ == MAP_FAILED) {
    // MAP_FAILED is not null, so it is cleared to keep the destructor from unmapping it.
    self->map_ = nullptr;
    return fail(where + "cannot map: " + std::strerror(errno));
  }
  const auto* base = static_cast<const std::byte*>(self->map_);
  std::uint64_t header_size = 0;
  // The prefix is little-endian and is put together from the highest byte down, whatever the
  // host's byte order: bytes 10 01 followed by zeros give 0x0110 = 272.
  for (int i = 7; i >= 0; --i)
    header_size = (header_size << 8) | std::to_integer<std::uint64_t>(base[i]);
  if (header_size > max_header_bytes)
    return fail(where + "header of " + std::to_string(header_size) + " bytes is too large");
  if (header_size > file_size - 8)
    return fail(where + "header runs past the end of the file (truncated?)");

  nlohmann::json header;
  try {
    header = nlohmann::json::parse(reinterpret_cast<const char*>(base + 8),
                                   reinterpret_cast<const char*>(base + 8 + header_size));
  } catch (const std::exception& e) {
    return fail(where + "header is not JSON: " + e.what());
  }
  if (!header.is_object()) return fail(where + "header is not a JSON object");

  // data_offsets count from the end of the header, so they are checked against this size and not
  // the file's.
  const std::uint64_t data_size = file_size - 8 - header_size;
  const std::byte* data = base + 8 + header_size;
  std::vector<Span> spans;
  for (auto& [name, entry] : header.items()) {
    if (name == "__metadata__") continue;
    const std::string what = where + "tensor " + name + ": ";
    if (!entry.is_object() || !entry.contains("dtype") || !entry.contains("shape") ||
        !entry.contains("data_offsets"))
      return fail(what + "needs dtype, shape and data_offsets");
    auto& dtype_field = entry["dtype"];
    auto& shape_field = entry["shape"];
    auto& offsets_field = entry["data_offsets"];
    if (!dtype_field.is_string()) return fail(what + "dtype is not a string");
    auto dtype = dtype_named(dtype_field.get<std::string>());
    if (!dtype) return fail(what + "unknown dtype " + dtype_field.get<std::string>());
    if (!shape_field.is_array()) return fail(what + "shape is not a list");
    TensorInfo info{*dtype, {}, {}};
    // Each dimension is checked against the data's size before multiplying, so no shape overflows.
    std::uint64_t bytes = size_of(*dtype);
    for (auto& dim : shape_field) {
      if (!dim.is_number_unsigned()) return fail(what + "shape holds a value that is not a size");
      auto value = dim.get<std::uint64_t>();
      if (value != 0 && bytes > data_size / value)
        return fail(what + "shape is larger than the file");
      bytes *= value;
      info.shape.push_back(static_cast<std::int64_t>(value));
    }
    if (!offsets_field.is_array() || offsets_field.size() != 2 ||
        !offsets_field[0].is_number_unsigned() || !offsets_field[1].is_number_unsigned())
      return fail(what + "data_offsets is not two sizes");
    auto begin = offsets_field[0].get<std::uint64_t>();
    auto end = offsets_field[1].get<std::uint64_t>();
    if (begin > end || end > data_size) return fail(what + "data_offsets lie outside the file");
    // begin <= end is settled above, so the subtraction cannot wrap.
    if (end - begin != bytes) return fail(what + "data size does not match its shape and dtype");
    info.bytes = std::span<const std::byte>(data + begin, end - begin);
    spans.push_back({begin, end, name});
    self->tensors_.emplace(name, std::move(info));
  }
  // Once sorted by begin, comparing neighbours finds any overlap. Ranges that merely touch, such
  // as 0 to 24 and 24 to 32, pass, and so do gaps.
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.begin < b.begin; });
  for (std::size_t i = 1; i < spans.size(); ++i)
    if (spans[i].begin < spans[i - 1].end)
      return fail(where + "tensors " + spans[i - 1].name + " and " + spans[i].name + " overlap");
  return std::shared_ptr<const SafeTensors>(std::move(self));
}

}  // namespace quibra::ml
