#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "facilities/updater/manifest.hpp"
#include "facilities/updater/swap.hpp"

namespace quibra::host::updater {

// The file every install folder holds; a folder without it (a build tree, say) is never
// replaced.
inline constexpr std::string_view kInstallMarker = "quibra.desktop";

struct Settings {
  std::string endpoint;
  std::string public_key;  // base64 of a Minisign public-key file
  std::string version;     // the running one
  std::filesystem::path install;
  bool require_https = false;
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
  Status download_and_install(const Offer& offer, const DownloadEvents& events) const;

 private:
  Settings settings_;
  SwapSteps steps_;
};

}  // namespace quibra::host::updater
