#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "facilities/updater/fetch.hpp"
#include "facilities/updater/manifest.hpp"
#include "facilities/updater/swap.hpp"

namespace quibra::host::updater {

// The file every install folder holds; a folder without it (a build tree, say) is never
// replaced.
inline constexpr std::string_view kInstallMarker = "quibra.desktop";
// Beside the executable of an install a system package manages: its first line names the
// package kind ("deb"). Such an install is never swapped; the feed only tells of new versions.
inline constexpr std::string_view kInstalledByFile = "installed-by";
// The update's work folders, beside the install (or in the private folder) while it runs.
inline constexpr std::string_view kStagingPrefix = ".quibra-update-";

// "self", or the package kind named beside the install.
std::string install_kind(const std::filesystem::path& install);

struct Settings {
  std::string endpoint;
  std::string public_key;  // base64 of a Minisign public-key file
  std::string version;     // the running one
  std::filesystem::path install;
  // The user's own folder for an update whose install's folder the user may not write; the
  // administrator step then copies it beside the install.
  std::filesystem::path private_staging;
  bool require_https = false;  // every address and redirect of the feed and the package
  std::string trust_file;      // certificates trusted instead of the system's (tests)
  Target target = running_target();
};

struct DownloadEvents {
  std::function<void(std::optional<std::uint64_t> length)> started;
  std::function<void(std::uint64_t piece)> progress;
  std::function<void()> finished;
};

// Checks the feed and installs what it offers. Blocking: run it off the main thread.
class Updater {
 public:
  Updater(Settings settings, SwapSteps steps);

  Result<std::optional<Offer>> check() const;

  // Downloads the offer's package, verifies its signature, unpacks it and swaps it in. Until
  // the swap every step works in a folder of its own, so a failure leaves the install as it
  // was.
  // The package's signed trusted comment must name the offered version, and it must be newer
  // than the running one.
  Status download_and_install(const Offer& offer, const DownloadEvents& events) const;

  // Work folders an earlier run left (a download cut off by quitting, say). Only while the
  // install it runs from is intact.
  void remove_leftovers() const;

  // Stops transfers under way and refuses new ones; a swap already started completes.
  void cancel() const { cancelled_->store(true); }

 private:
  FetchRequest request_for(std::string url, std::string accept, std::uint64_t max_bytes) const;

  Settings settings_;
  SwapSteps steps_;
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::mutex> staging_ = std::make_shared<std::mutex>();  // one user at a time
};

}  // namespace quibra::host::updater
