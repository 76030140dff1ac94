#pragma once

#include <cstdint>
#include <filesystem>

#include "core/result.hpp"

namespace quibra::host::updater {

struct UnpackLimits {
  std::uint64_t max_bytes = std::uint64_t(4) << 30;  // all files together, once decompressed
  std::uint64_t max_entries = 200000;
};

// Unpacks a gzip-compressed tar archive into `folder`, which must exist and be empty.
// Only folders, regular files and links whose targets stay inside `folder` are accepted; an
// entry naming an absolute path or leaving the folder, a device, a pipe or a socket fails
// the whole unpacking. On failure `folder` is left empty.
Status unpack(const std::filesystem::path& archive, const std::filesystem::path& folder,
              const UnpackLimits& limits = {});

}  // namespace quibra::host::updater
