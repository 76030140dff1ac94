#include "facilities/updater/updater.hpp"

#include <glib.h>

#include <fstream>

#include "facilities/updater/fetch.hpp"
#include "facilities/updater/minisign.hpp"
#include "facilities/updater/unpack.hpp"

namespace quibra::host::updater {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kManifestLimit = 1 << 20;
constexpr std::uint64_t kPackageLimit = std::uint64_t(2) << 30;

// A folder of its own beside the install, so the swap is a rename on one file system; in the
// temporary folder when the install's parent may not be written.
Result<fs::path> make_staging(const fs::path& install) {
  for (const fs::path& parent : {install.parent_path(), fs::path(g_get_tmp_dir())}) {
    std::string pattern = (parent / ".quibra-update-XXXXXX").string();
    if (g_mkdtemp_full(pattern.data(), 0700)) return fs::path(pattern);
  }
  return fail("no folder for the update could be created");
}

// Everything but a previous install still set aside: it is kept when it could not be put back.
void clean_staging(const fs::path& staging) {
  std::error_code ignored;
  fs::remove_all(staging / "new", ignored);
  fs::remove(staging / "package.tar.gz", ignored);
  if (fs::is_empty(staging / "old", ignored) || !fs::exists(staging / "old", ignored))
    fs::remove_all(staging, ignored);
}

Result<fs::path> install_folder_in(const fs::path& unpacked) {
  std::vector<fs::path> top;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(unpacked, error)) top.push_back(entry.path());
  if (error || top.size() != 1 || !fs::is_directory(fs::symlink_status(top[0])) ||
      !fs::is_regular_file(top[0] / kInstallMarker))
    return fail("the package does not hold an install folder");
  return top[0];
}

Status download(const std::string& url, const fs::path& file, const DownloadEvents& events) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return fail("the package could not be saved");
  bool announced = false;
  auto status = fetch({url, "application/octet-stream", kPackageLimit},
                      {[&](long status, std::optional<std::uint64_t> length) {
                         if (status < 200 || status > 299) return;
                         announced = true;
                         events.started(length);
                       },
                       [&](std::string_view piece) {
                         out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
                         events.progress(piece.size());
                         return static_cast<bool>(out);
                       }});
  if (!status) return status.error();
  if (*status < 200 || *status > 299)
    return fail("Download request failed with status: " + std::to_string(*status));
  out.close();
  if (!out) return fail("the package could not be saved");
  if (!announced) events.started(std::nullopt);
  events.finished();
  return ok();
}

}  // namespace

Updater::Updater(Settings settings, SwapSteps steps)
    : settings_(std::move(settings)), steps_(std::move(steps)) {}

Result<std::optional<Offer>> Updater::check() const {
  auto current = parse_version(settings_.version);
  if (!current) return fail("the running version is not a semantic version");
  const std::string url = expand_endpoint(settings_.endpoint, current->text(), settings_.target);
  if (settings_.require_https && !url.starts_with("https://"))
    return fail("the update endpoint must use https");
  std::string body;
  auto status =
      fetch({url, "application/json", kManifestLimit}, {nullptr, [&body](std::string_view piece) {
                                                          body.append(piece);
                                                          return true;
                                                        }});
  if (!status)
    return fail("Could not fetch a valid release JSON from the remote: " + status.error().message);
  return read_answer(*status, body, *current, target_keys(settings_.target));
}

Status Updater::download_and_install(const Offer& offer, const DownloadEvents& events) const {
  std::error_code error;
  if (!fs::is_regular_file(settings_.install / kInstallMarker, error))
    return fail("this copy of Quibra was not set up by its installer and cannot replace itself");
  auto key_text = minisign::decode_base64(settings_.public_key);
  if (!key_text) return fail("the update public key is not valid base64");
  auto key = minisign::parse_public_key(*key_text);
  if (!key) return key.error();
  auto signature_text = minisign::decode_base64(offer.asset.signature);
  if (!signature_text) return fail("the signature is not valid base64");
  auto signature = minisign::parse_signature(*signature_text);
  if (!signature) return signature.error();
  if (settings_.require_https && !offer.asset.url.starts_with("https://"))
    return fail("the package address must use https");

  auto staging = make_staging(settings_.install);
  if (!staging) return staging.error();
  fs::create_directory(*staging / "new", error);
  fs::create_directory(*staging / "old", error);
  const auto done = [&](Status status) {
    clean_staging(*staging);
    return status;
  };
  if (error) return done(fail("the update folder could not be prepared: " + error.message()));

  const fs::path package = *staging / "package.tar.gz";
  if (auto fetched = download(offer.asset.url, package, events); !fetched) return done(fetched);
  if (auto verified = minisign::verify_file(*key, *signature, package); !verified)
    return done(verified);
  if (auto unpacked = unpack(package, *staging / "new"); !unpacked) return done(unpacked);
  auto replacement = install_folder_in(*staging / "new");
  if (!replacement) return done(replacement.error());
  auto swapped = swap_install(settings_.install, *replacement, *staging / "old", steps_);
  if (swapped) fs::remove_all(*staging, error);  // the previous install with it
  return done(swapped);
}

}  // namespace quibra::host::updater
