#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "core/result.hpp"

namespace quibra::host::updater {

// The steps of replacing the install folder, replaceable so that tests can make one fail.
struct SwapSteps {
  std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)>
      move;
  // Replaces `install` with `replacement` with administrator rights, in one step.
  std::function<Status(const std::filesystem::path& install,
                       const std::filesystem::path& replacement)>
      privileged;
  std::function<void(const std::string&)> note;

  static SwapSteps standard(std::function<void(const std::string&)> note);
};

// Puts `replacement` where `install` is. The old install is first moved into `aside` (an
// empty folder on the same file system); when the new one cannot be moved in, the old one is
// moved back, and should even that fail it stays in `aside`, never deleted. An install folder
// the user may not change (or that `aside` is not beside: `aside` empty) is replaced through
// `privileged` instead.
Status swap_install(const std::filesystem::path& install, const std::filesystem::path& replacement,
                    const std::filesystem::path& aside, const SwapSteps& steps);

// The command run with administrator rights: a fixed script, the two paths as its own
// arguments. It copies the new folder beside the install as root's own, keeps the old folder
// until the new one is in place, and leaves nothing else beside the install.
std::vector<std::string> privileged_swap_command(const std::filesystem::path& install,
                                                 const std::filesystem::path& replacement);

// Runs a program (no shell) and answers its exit status.
Result<int> run_program(const std::vector<std::string>& argv);

}  // namespace quibra::host::updater
