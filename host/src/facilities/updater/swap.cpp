#include "facilities/updater/swap.hpp"

#include <glib.h>

#include <chrono>

namespace quibra::host::updater {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSwapScript =
    "set -u\n"
    "install=$1 replacement=$2 previous=$1.quibra-previous\n"
    "rm -rf -- \"$previous\" && mv -- \"$install\" \"$previous\" || exit 1\n"
    "if mv -- \"$replacement\" \"$install\"; then rm -rf -- \"$previous\"; exit 0; fi\n"
    "mv -- \"$previous\" \"$install\"\n"
    "exit 1\n";

bool is_permission_error(const std::error_code& error) {
  return error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
         error == std::errc::read_only_file_system;
}

}  // namespace

std::vector<std::string> privileged_swap_command(const fs::path& install,
                                                 const fs::path& replacement) {
  return {"/bin/sh", "-c", kSwapScript, "quibra-swap", install.string(), replacement.string()};
}

Result<int> run_program(const std::vector<std::string>& argv) {
  std::vector<gchar*> raw;
  for (const auto& argument : argv) raw.push_back(const_cast<gchar*>(argument.c_str()));
  raw.push_back(nullptr);
  gint status = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, raw.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                    nullptr, &status, &error)) {
    std::string message = error ? error->message : "could not start " + argv.front();
    g_clear_error(&error);
    return fail(message);
  }
  if (!WIFEXITED(status)) return fail(argv.front() + " did not end normally");
  return WEXITSTATUS(status);
}

SwapSteps SwapSteps::standard(std::function<void(const std::string&)> note) {
  SwapSteps steps;
  steps.move = [](const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    return error;
  };
  steps.privileged = [](const fs::path& install, const fs::path& replacement) -> Status {
    std::vector<std::string> command = privileged_swap_command(install, replacement);
    command.insert(command.begin(), "pkexec");
    auto status = run_program(command);
    if (!status) return status.error();
    if (*status != 0)
      return fail("the privileged swap ended with status " + std::to_string(*status));
    return ok();
  };
  steps.note = std::move(note);
  return steps;
}

Status swap_install(const fs::path& install, const fs::path& replacement, const fs::path& aside,
                    const SwapSteps& steps) {
  const fs::path previous = aside / install.filename();
  if (auto error = steps.move(install, previous)) {
    if (!is_permission_error(error)) return fail(error.message());
    steps.note("app installation needs admin privileges");
    if (auto done = steps.privileged(install, replacement); !done) {
      steps.note("privileged swap failed: " + done.error().message);
      return fail("Failed to move the new app into place");
    }
  } else {
    std::error_code ignored;
    fs::remove_all(install, ignored);  // nothing should be left there; make sure
    if (auto moved = steps.move(replacement, install)) {
      if (auto restored = steps.move(previous, install)) {
        steps.note("the previous install could not be put back; it is kept at " +
                   previous.string() + ": " + restored.message());
        return fail(moved.message() + "; the previous version is kept at " + previous.string());
      }
      return fail(moved.message());
    }
  }
  std::error_code ignored;
  fs::last_write_time(install, fs::file_time_type::clock::now(), ignored);
  return ok();
}

}  // namespace quibra::host::updater
