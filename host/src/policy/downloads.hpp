#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace quibra::host::policy {

// Where a download is saved: the suggested file name (never a path) in the folder, else
// "name (n).ext"; never an existing file, nor a name already given to another download of
// this run, which is then claimed.
std::filesystem::path download_target(
    const std::filesystem::path& folder, std::string suggested,
    std::set<std::filesystem::path>& claimed,
    const std::function<bool(const std::filesystem::path&)>& exists =
        [](const std::filesystem::path& p) { return std::filesystem::exists(p); });

}  // namespace quibra::host::policy
