#include "facilities/updater/swap.hpp"

#include <glib.h>

#include <chrono>

namespace quibra::host::updater {

namespace fs = std::filesystem;

namespace {

// Run as root. The new folder is first copied beside the install, so the last step is a rename
// on one file system wherever the user could stage it, and the copy is root's own: nothing of
// the install stays writable by the user who staged it. The old folder is kept until the new
// one is in place, and kept for good when it cannot be put back.
constexpr const char* kSwapScript =
    "set -u\n"
    "install=$1 replacement=$2\n"
    "stage=$(mktemp -d \"$(dirname -- \"$install\")/.quibra-update-XXXXXX\") || exit 1\n"
    "if ! { cp -R -- \"$replacement\" \"$stage/new\" && chown -R -h 0:0 -- \"$stage/new\" &&\n"
    "       chmod -R u+rwX,go+rX,go-w -- \"$stage/new\" && mv -- \"$install\" \"$stage/old\"; }; "
    "then\n"
    "  rm -rf -- \"$stage\"; exit 1\n"
    "fi\n"
    "if mv -- \"$stage/new\" \"$install\"; then rm -rf -- \"$stage\"; exit 0; fi\n"
    "mv -- \"$stage/old\" \"$install\" && rm -rf -- \"$stage\"\n"
    "exit 1\n";

// Refusals the administrator can overcome: rights, and a folder on another file system, which
// the privileged step copies across.
bool is_permission_error(const std::error_code& error) {
  return error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
         error == std::errc::read_only_file_system || error == std::errc::cross_device_link;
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
  std::error_code error;
  if (aside.empty())
    error = std::make_error_code(std::errc::permission_denied);
  else
    error = steps.move(install, previous);
  if (error) {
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
