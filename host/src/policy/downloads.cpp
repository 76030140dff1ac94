/*
 * Picks a name for a download that is neither on disk nor already claimed, and claims it before
 * returning.
 */
#include "policy/downloads.hpp"

namespace quibra::host::policy {

std::filesystem::path download_target(
    const std::filesystem::path& folder, std::string name, std::set<std::filesystem::path>& claimed,
    const std::function<bool(const std::filesystem::path&)>& exists) {
  // Both separators count: a/b\c.txt becomes c.txt.
  if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos)
    name.erase(0, slash + 1);
  if (name.empty() || name == "." || name == "..") name = "download";
  std::filesystem::path candidate = folder / name;
  // Only the last extension is split off: a taken a.tar.gz becomes a.tar (1).gz.
  const std::string stem = candidate.stem().string(), extension = candidate.extension().string();
  for (int n = 1; exists(candidate) || claimed.contains(candidate); ++n)
    candidate = folder / (stem + " (" + std::to_string(n) + ")" + extension);
  claimed.insert(candidate);
  return candidate;
}

}  // namespace quibra::host::policy
