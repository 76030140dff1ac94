/*
 * Takes an update from the feed to the installed folder. check turns the feed's answer into an
 * offer; download_and_install takes that offer through a fixed order: version named in the
 * signature, download, signature over the file, unpacking, swap. The work lies in one staging
 * folder with the package, "new" and "old", which clean_staging removes unless a previous install
 * is still in it. A mutex keeps remove_leftovers away from a staging folder in use. Nothing here
 * lowers the cancel flag once it is raised, and copies of an Updater share both flag and mutex.
 */
#include "facilities/updater/updater.hpp"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "facilities/updater/fetch.hpp"
#include "facilities/updater/minisign.hpp"
#include "facilities/updater/unpack.hpp"

namespace quibra::host::updater {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kManifestLimit = 1 << 20;
// The cast comes first because 2 << 30 does not fit a 32-bit int. The result is 2 GiB, 2147483648
// bytes.
constexpr std::uint64_t kPackageLimit = std::uint64_t(2) << 30;

bool is_permission_error(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

// A folder of its own beside the install, so the swap is a rename on one file system. When the
// user may not write there, in the user's private folder, and the swap goes through the
// administrator (`beside` false).
struct Staging {
  fs::path path;
  bool beside = true;
};
// For an install at /opt/app the pattern is /opt/.quibra-update-XXXXXX. g_mkdtemp_full overwrites
// the X's in place, so `pattern` is the real path afterwards; mode 0700 keeps other users out of
// it.
Result<Staging> make_staging(const fs::path& install, const fs::path& private_staging) {
  std::string pattern = (install.parent_path() / kStagingPrefix).string() + "XXXXXX";
  if (g_mkdtemp_full(pattern.data(), 0700)) return Staging{pattern, true};
  // Saved at once, since later calls may change errno before the message is built.
  const int error = errno;
  if (!is_permission_error(error) || private_staging.empty())
    return fail("no folder for the update could be made beside the install: " +
                std::string(g_strerror(error)));
  std::error_code ignored;
  fs::create_directories(private_staging, ignored);
  pattern = (private_staging / kStagingPrefix).string() + "XXXXXX";
  if (g_mkdtemp_full(pattern.data(), 0700)) return Staging{pattern, false};
  return fail("no folder for the update could be made: " + std::string(g_strerror(errno)));
}

// Everything but a previous install still set aside: it is kept when it could not be put back.
void clean_staging(const fs::path& staging) {
  std::error_code ignored;
  fs::remove_all(staging / "new", ignored);
  fs::remove(staging / "package.tar.gz", ignored);
  // is_empty answers false for a missing folder as well as a filled one, so exists tells them
  // apart. A folder kept here goes with a later remove_leftovers, once an install with its marker
  // is in place.
  if (fs::is_empty(staging / "old", ignored) || !fs::exists(staging / "old", ignored))
    fs::remove_all(staging, ignored);
}

Result<fs::path> install_folder_in(const fs::path& unpacked) {
  std::vector<fs::path> top;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(unpacked, error)) top.push_back(entry.path());
  // The count is tested before top[0] is used. symlink_status does not follow links: the swap
  // would move a top-level link as a link, not the folder behind it. Without the marker, the new
  // install would be refused by download_and_install next time.
  if (error || top.size() != 1 || !fs::is_directory(fs::symlink_status(top[0])) ||
      !fs::is_regular_file(top[0] / kInstallMarker))
    return fail("the package does not hold an install folder");
  return top[0];
}

// Accept header and size limit are set here, whatever the caller put in `request`. The three
// callbacks of `events` are called without a test, so they must be set.
Status download(FetchRequest request, const fs::path& file, const DownloadEvents& events) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return fail("the package could not be saved");
  bool announced = false;
  request.accept = "application/octet-stream";
  request.max_bytes = kPackageLimit;
  auto status =
      fetch(request, {[&](long status, std::optional<std::uint64_t> length) {
                        if (status < 200 || status > 299) return;
                        announced = true;
                        events.started(length);
                      },
                      [&](std::string_view piece) {
                        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
                        events.progress(piece.size());
                        // After a failed write the stream stays failed, so fetch is told false
                        // from then on.
                        return static_cast<bool>(out);
                      }});
  if (!status) return status.error();
  if (*status < 200 || *status > 299)
    return fail("Download request failed with status: " + std::to_string(*status));
  // Buffered bytes may reach the disk only on closing, so a full disk can show as late as this;
  // `finished` has to wait for it.
  out.close();
  if (!out) return fail("the package could not be saved");
  if (!announced) events.started(std::nullopt);
  events.finished();
  return ok();
}

// The version the package's signer vouched for, in the trusted comment, bound to the offer: a
// feed cannot pass off another signed package, an older one say, as the version it names.
Status signed_version(const minisign::Signature& signature, const Version& offered,
                      const Version& running) {
  // A missing field and an unreadable version end in the same refusal. With 1.4.0 running and
  // 1.5.0 offered, a signature naming 1.4.9 fails the first comparison; if offer and signature
  // both name 1.4.0, the second one fails.
  auto field = minisign::trusted_field(signature.trusted_comment, "version");
  auto version = field ? parse_version(*field) : std::nullopt;
  if (!version) return fail("the package's signature does not name its version");
  if (!(*version == offered))
    return fail("the package is version " + version->text() + ", not the offered " +
                offered.text());
  if (!(running < *version))
    return fail("the package's version " + version->text() + " is not newer than the running " +
                running.text());
  return ok();
}

}  // namespace

// The answer can become part of a manifest key in check, so only a short line of small letters and
// digits is passed on: "deb" stays "deb", while an empty line, "Deb" or 17 characters become
// "package".
std::string install_kind(const fs::path& install) {
  if (install.empty()) return "self";
  std::ifstream in(install / kInstalledByFile);
  if (!in) return "self";
  std::string line;
  std::getline(in, line);
  const bool plain =
      !line.empty() && line.size() <= 16 && std::all_of(line.begin(), line.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
      });
  // Whatever it says, another tool owns these files.
  return plain ? line : "package";
}

Updater::Updater(Settings settings, SwapSteps steps)
    : settings_(std::move(settings)), steps_(std::move(steps)) {}

// Answers an error, an empty optional when there is nothing to offer, or an offer. The HTTP status
// is not judged here but passed to read_answer with the body.
Result<std::optional<Offer>> Updater::check() const {
  auto current = parse_version(settings_.version);
  if (!current) return fail("the running version is not a semantic version");
  const std::string url = expand_endpoint(settings_.endpoint, current->text(), settings_.target);
  if (settings_.require_https && !url.starts_with("https://"))
    return fail("the update endpoint must use https");
  std::string body;
  auto status = fetch(request_for(url, "application/json", kManifestLimit),
                      {nullptr, [&body](std::string_view piece) {
                         body.append(piece);
                         return true;
                       }});
  if (!status)
    return fail("Could not fetch a valid release JSON from the remote: " + status.error().message);
  // A package-managed install learns the version from its own package's entry first.
  const std::string kind = install_kind(settings_.install);
  auto keys = target_keys(settings_.target);
  if (kind != "self")
    keys.insert(keys.begin(), settings_.target.os + "-" + settings_.target.arch + "-" + kind);
  auto answer = read_answer(*status, body, *current, keys);
  if (answer && *answer) (*answer)->install_kind = kind;
  return answer;
}

FetchRequest Updater::request_for(std::string url, std::string accept,
                                  std::uint64_t max_bytes) const {
  FetchRequest request;
  request.url = std::move(url);
  request.accept = std::move(accept);
  request.max_bytes = max_bytes;
  request.https_only = settings_.require_https;
  request.trust_file = settings_.trust_file;
  // A bare pointer into the shared flag: the Updater, or a copy of it, must live until fetch
  // returns.
  request.cancelled = cancelled_.get();
  return request;
}

Status Updater::download_and_install(const Offer& offer, const DownloadEvents& events) const {
  std::error_code error;
  if (install_kind(settings_.install) != "self")
    return fail(
        "this copy of Quibra is managed by the system's package manager; the system's software "
        "updates install new versions");
  if (!fs::is_regular_file(settings_.install / kInstallMarker, error))
    return fail("this copy of Quibra was not set up by its installer and cannot replace itself");
  auto current = parse_version(settings_.version);
  if (!current) return fail("the running version is not a semantic version");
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

  // The trusted comment is not verified yet. Looking at it now spares a pointless download;
  // verify_file still has to pass before the package is opened.
  if (auto bound = signed_version(*signature, offer.manifest.version, *current); !bound)
    return bound;

  std::lock_guard lock(*staging_);
  // Tested under the lock, because waiting for it can last as long as another update, and cancel
  // may have been called meanwhile.
  if (cancelled_->load()) return fail("the update was cancelled");
  auto made = make_staging(settings_.install, settings_.private_staging);
  if (!made) return made.error();
  const fs::path staging = made->path;
  // swap_install moves the install into "old", so that folder must exist and be empty beforehand.
  fs::create_directory(staging / "new", error);
  if (!error) fs::create_directory(staging / "old", error);
  // From here on every return goes through `done`, or the staging folder would be left behind.
  const auto done = [&](Status status) {
    clean_staging(staging);
    return status;
  };
  if (error) return done(fail("the update folder could not be prepared: " + error.message()));

  const fs::path package = staging / "package.tar.gz";
  if (auto fetched = download(request_for(offer.asset.url, {}, kPackageLimit), package, events);
      !fetched)
    return done(fetched);
  // Comes before unpacking, so the archive is parsed only once its signature matches the key.
  if (auto verified = minisign::verify_file(*key, *signature, package); !verified)
    return done(verified);
  if (auto unpacked = unpack(package, staging / "new"); !unpacked) return done(unpacked);
  auto replacement = install_folder_in(staging / "new");
  if (!replacement) return done(replacement.error());
  // An empty `aside` counts as a refused move in swap_install, which then goes straight to the
  // privileged step.
  auto swapped = swap_install(settings_.install, *replacement,
                              made->beside ? staging / "old" : fs::path(), steps_);
  // "old" may now hold the replaced install, which clean_staging would keep, so it is removed
  // here. After a failed swap it may be the only copy left and must stay.
  if (swapped) fs::remove_all(staging, error);  // the previous install with it
  return done(swapped);
}

void Updater::remove_leftovers() const {
  std::error_code error;
  // A missing marker can mean a swap that failed halfway, with the only copy of the install in a
  // work folder, so nothing is deleted then.
  if (settings_.install.empty() || install_kind(settings_.install) != "self" ||
      !fs::is_regular_file(settings_.install / kInstallMarker, error))
    return;
  // A running update's folder has the same prefix and would be deleted from under it.
  std::lock_guard lock(*staging_);
  for (const fs::path& folder : {settings_.install.parent_path(), settings_.private_staging}) {
    if (folder.empty()) continue;
    // Collected first, because removing entries during the walk leaves open what the iterator
    // still reports.
    std::vector<fs::path> leftovers;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      std::error_code unreadable;
      if (entry.path().filename().string().starts_with(kStagingPrefix) &&
          entry.symlink_status(unreadable).type() == fs::file_type::directory)
        leftovers.push_back(entry.path());
    }
    // Root's own leftovers of the administrator's step may stay: nothing more to do about them.
    for (const auto& leftover : leftovers) fs::remove_all(leftover, error);
  }
}

}  // namespace quibra::host::updater
