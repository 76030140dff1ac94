#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "log/log.hpp"

namespace quibra::host::testing {

// A temporary folder removed with the object.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quibra-test-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

inline std::shared_ptr<log::Log> quiet_log(const TempDir& dir) {
  auto log = log::Log::open({dir.path / "Quibra.log", 40000, 3, false});
  return log ? *log : nullptr;
}

}  // namespace quibra::host::testing
