#include <archive.h>
#include <archive_entry.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "core/dispatcher.hpp"
#include "facilities/updater/facility.hpp"
#include "facilities/updater/swap.hpp"
#include "facilities/updater/unpack.hpp"
#include "facilities/updater/updater.hpp"
#include "test_log.hpp"

namespace fs = std::filesystem;
namespace updater = quibra::host::updater;

namespace {

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

struct TempDir {
  fs::path path;
  explicit TempDir(const fs::path& under = fs::temp_directory_path()) {
    std::string pattern = (under / "quibra-update-test-XXXXXX").string();
    path = g_mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

// Every file, folder and link under a folder with its content or target.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = fs::relative(it->path(), root).string();
    if (it->is_symlink())
      out[name] = "link " + fs::read_symlink(it->path()).string();
    else if (it->is_directory())
      out[name] = "folder";
    else
      out[name] = "file " + read_file(it->path());
  }
  return out;
}

struct Entry {
  std::string path;
  unsigned type = AE_IFREG;
  std::string content;  // file bytes, or a link's target
  unsigned mode = 0;    // 0: 0755 for folders, 0644 for the rest
};

std::string gzip_tar(const std::vector<Entry>& entries) {
  std::string out;
  archive* writer = archive_write_new();
  archive_write_add_filter_gzip(writer);
  archive_write_set_format_pax_restricted(writer);
  archive_write_set_bytes_in_last_block(writer, 1);  // no padding after the gzip stream
  archive_write_open(
      writer, &out, nullptr,
      [](archive*, void* data, const void* bytes, size_t length) -> la_ssize_t {
        static_cast<std::string*>(data)->append(static_cast<const char*>(bytes), length);
        return static_cast<la_ssize_t>(length);
      },
      nullptr);
  for (const auto& item : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, item.path.c_str());
    archive_entry_set_filetype(entry, item.type);
    archive_entry_set_perm(entry, item.mode ? item.mode : item.type == AE_IFDIR ? 0755 : 0644);
    if (item.type == AE_IFLNK) archive_entry_set_symlink(entry, item.content.c_str());
    if (item.type == AE_IFCHR) archive_entry_set_rdev(entry, makedev(1, 3));
    if (item.type == AE_IFREG) archive_entry_set_size(entry, item.content.size());
    archive_write_header(writer, entry);
    if (item.type == AE_IFREG) archive_write_data(writer, item.content.data(), item.content.size());
    archive_entry_free(entry);
  }
  archive_write_close(writer);
  archive_write_free(writer);
  return out;
}

std::vector<Entry> install_folder(const std::string& version) {
  return {{"quibra/", AE_IFDIR, ""},
          {"quibra/quibra", AE_IFREG, "executable " + version},
          {"quibra/quibra.desktop", AE_IFREG, "[Desktop Entry]\n"},
          {"quibra/icons/", AE_IFDIR, ""},
          {"quibra/icons/quibra.png", AE_IFREG, "png"},
          {"quibra/current", AE_IFLNK, "icons/quibra.png"}};
}

std::vector<Entry> with(std::vector<Entry> entries, Entry extra) {
  entries.push_back(std::move(extra));
  return entries;
}

// The release tool's signing, made with the test key; its trusted comment names the version.
std::string sign(const fs::path& folder, const std::string& bytes,
                 const std::string& comment = "file:package\tversion:0.2.0",
                 const char* key = "test.key") {
  const fs::path package = folder / "to-sign", signature = folder / "to-sign.minisig";
  write_file(package, bytes);
  auto status = updater::run_program({"minisign", "-S", "-s",
                                      std::string(QUIBRA_MINISIGN_FIXTURES) + "/" + key, "-m",
                                      package.string(), "-x", signature.string(), "-t", comment});
  EXPECT_TRUE(status && *status == 0) << "minisign could not sign";
  const std::string text = read_file(signature);
  fs::remove(package);
  fs::remove(signature);
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size());
  std::string out = encoded;
  g_free(encoded);
  return out;
}

// Serves one body over loopback HTTP to any number of requests.
class Feed {
 public:
  Feed() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 8);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~Feed() {
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/package"; }

  std::string body;
  int status = 200;
  bool sends_length = true;
  std::atomic<int> requests = 0;

 private:
  void serve() {
    while (!stopping_) {
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      ++requests;
      char request[4096];
      (void)!read(client, request, sizeof request);
      std::string answer = "HTTP/1.1 " + std::to_string(status) + " X\r\nConnection: close\r\n";
      if (sends_length) answer += "Content-Length: " + std::to_string(body.size()) + "\r\n";
      answer += "\r\n" + body;
      (void)!write(client, answer.data(), answer.size());
      close(client);
    }
  }
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

std::string test_public_key() {
  const std::string text = read_file(std::string(QUIBRA_MINISIGN_FIXTURES) + "/test.pub");
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size());
  std::string out = encoded;
  g_free(encoded);
  return out;
}

struct Recorded {
  std::vector<std::string> events;
  std::optional<std::uint64_t> length;
  std::uint64_t received = 0;
  updater::DownloadEvents sink() {
    return {[this](std::optional<std::uint64_t> l) {
              events.push_back("Started");
              length = l;
            },
            [this](std::uint64_t piece) {
              if (events.back() != "Progress") events.push_back("Progress");
              received += piece;
            },
            [this] { events.push_back("Finished"); }};
  }
};

// A machine with version 0.1.2 installed in <root>/app/quibra and a feed offering a package.
class InstalledApp : public ::testing::Test {
 protected:
  explicit InstalledApp(const fs::path& under = fs::temp_directory_path()) : temp(under) {}
  void SetUp() override {
    install = temp.path / "app" / "quibra";
    for (const auto& entry : install_folder("0.1.2")) {
      const fs::path path = temp.path / "app" / entry.path;
      if (entry.type == AE_IFDIR) fs::create_directories(path);
      if (entry.type == AE_IFREG) write_file(path, entry.content);
      if (entry.type == AE_IFLNK) fs::create_symlink(entry.content, path);
    }
    fs::create_directories(temp.path / "keys");
  }

  updater::Settings settings() {
    updater::Settings settings;
    settings.endpoint = "unused";
    settings.public_key = test_public_key();
    settings.version = "0.1.2";
    settings.install = install;
    settings.target = {"linux", "x86_64"};
    return settings;
  }
  updater::Updater updater_with(updater::SwapSteps steps) {
    return updater::Updater(settings(), std::move(steps));
  }

  updater::SwapSteps standard_steps() {
    return updater::SwapSteps::standard([this](const std::string& note) { notes.push_back(note); });
  }

  updater::Offer offer_of(const std::string& package, const std::string& signature,
                          const char* version = "0.2.0") {
    feed.body = package;
    updater::Offer offer;
    offer.manifest.version = *updater::parse_version(version);
    offer.asset = {feed.url(), signature};
    return offer;
  }

  updater::Offer signed_offer(const std::string& package) {
    return offer_of(package, sign(temp.path / "keys", package));
  }

  std::map<std::string, std::string> machine() { return snapshot(temp.path / "app"); }

  TempDir temp;
  fs::path install;
  Feed feed;
  std::vector<std::string> notes;
};

}  // namespace

TEST_F(InstalledApp, AValidPackageReplacesTheInstallFolderAndReportsItsProgress) {
  const std::string package = gzip_tar(install_folder("0.2.0"));
  Recorded recorded;
  auto status =
      updater_with(standard_steps()).download_and_install(signed_offer(package), recorded.sink());
  ASSERT_TRUE(status) << status.error().message;
  EXPECT_EQ(read_file(install / "quibra"), "executable 0.2.0");
  EXPECT_EQ(fs::read_symlink(install / "current"), "icons/quibra.png");
  EXPECT_EQ(recorded.events, (std::vector<std::string>{"Started", "Progress", "Finished"}));
  EXPECT_EQ(recorded.length, package.size());
  EXPECT_EQ(recorded.received, package.size());
  // Nothing of the update is left beside the install.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path / "app"), fs::directory_iterator()), 1);
}

TEST_F(InstalledApp, AFeedWithoutALengthStartsWithNone) {
  feed.sends_length = false;
  Recorded recorded;
  auto status =
      updater_with(standard_steps())
          .download_and_install(signed_offer(gzip_tar(install_folder("0.2.0"))), recorded.sink());
  ASSERT_TRUE(status) << status.error().message;
  EXPECT_EQ(recorded.length, std::nullopt);
  EXPECT_EQ(recorded.events.back(), "Finished");
}

TEST_F(InstalledApp, FaultyPackagesChangeNothingOnDisk) {
  const std::string good = gzip_tar(install_folder("0.2.0"));
  std::string tampered_bytes = good;
  const std::string tampered_signature = sign(temp.path / "keys", good);
  tampered_bytes[tampered_bytes.size() / 2] ^= 0x20;
  const std::string truncated = good.substr(0, good.size() - 40);

  const auto signed_by_us = [&](std::string package) {
    return std::pair{package, sign(temp.path / "keys", package)};
  };
  const auto escaping = [&](Entry extra) {
    return signed_by_us(gzip_tar(with(install_folder("0.2.0"), std::move(extra))));
  };
  struct Case {
    const char* name;
    std::pair<std::string, std::string> package;  // bytes and signature
    const char* error;                            // a part of the reported error
  } cases[] = {
      {"tampered package", {tampered_bytes, tampered_signature}, "signature"},
      {"signed by another key",
       {good, sign(temp.path / "keys", good, "version:0.2.0", "other.key")},
       "another key"},
      {"signature not base64", {good, "%%%"}, "base64"},
      {"path-escaping entry", escaping({"quibra/../../escaped", AE_IFREG, "x"}),
       "outside its folder"},
      {"absolute entry", escaping({"/tmp/quibra-escaped", AE_IFREG, "x"}), "outside its folder"},
      {"symlink escape", escaping({"quibra/out", AE_IFLNK, "../../.."}), "link pointing outside"},
      {"absolute symlink", escaping({"quibra/etc", AE_IFLNK, "/etc"}), "link pointing outside"},
      {"symlink escape through another link",
       signed_by_us(gzip_tar(with(with(install_folder("0.2.0"), {"quibra/here", AE_IFLNK, "."}),
                                  {"quibra/up", AE_IFLNK, "here/../.."}))),
       "link pointing outside"},
      {"device file", escaping({"quibra/null", AE_IFCHR, ""}), "not a file, folder or link"},
      {"fifo", escaping({"quibra/pipe", AE_IFIFO, ""}), "not a file, folder or link"},
      {"truncated gzip", signed_by_us(truncated), "damaged"},
      {"gzip cut in half", signed_by_us(good.substr(0, good.size() / 2)), "damaged"},
      {"not compressed", signed_by_us("plain bytes, not gzip"), "gzip"},
      {"no install folder inside", signed_by_us(gzip_tar({{"readme.txt", AE_IFREG, "hello"}})),
       "install folder"},
  };
  const auto before = machine();
  for (auto& c : cases) {
    Recorded recorded;
    auto status =
        updater_with(standard_steps())
            .download_and_install(offer_of(c.package.first, c.package.second), recorded.sink());
    ASSERT_FALSE(status) << c.name;
    EXPECT_NE(status.error().message.find(c.error), std::string::npos)
        << c.name << ": " << status.error().message;
    EXPECT_EQ(machine(), before) << c.name;
  }
  EXPECT_FALSE(fs::exists("/tmp/quibra-escaped"));
}

TEST_F(InstalledApp, ARefusedDownloadNamesItsStatus) {
  const auto before = machine();
  feed.status = 404;
  Recorded recorded;
  auto status =
      updater_with(standard_steps())
          .download_and_install(offer_of("", sign(temp.path / "keys", "x")), recorded.sink());
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message, "Download request failed with status: 404");
  EXPECT_TRUE(recorded.events.empty());
  EXPECT_EQ(machine(), before);
}

TEST_F(InstalledApp, ANewInstallThatCannotMoveInLeavesTheOldOneInPlace) {
  auto steps = standard_steps();
  auto moves = std::make_shared<int>(0);
  const auto rename = steps.move;
  steps.move = [moves, rename](const fs::path& from, const fs::path& to) {
    // The old install moves aside, then moving the new one in fails.
    if (++*moves == 2) return std::make_error_code(std::errc::no_space_on_device);
    return rename(from, to);
  };
  const auto before = machine();
  Recorded recorded;
  auto status = updater_with(steps).download_and_install(
      signed_offer(gzip_tar(install_folder("0.2.0"))), recorded.sink());
  ASSERT_FALSE(status);
  EXPECT_EQ(*moves, 3) << "the old install was moved back";
  EXPECT_EQ(machine(), before);
  EXPECT_EQ(read_file(install / "quibra"), "executable 0.1.2");
}

TEST_F(InstalledApp, AFolderTheUserMayNotChangeGoesThroughThePrivilegedSwap) {
  // Rights, a read-only mount, and a folder on another file system: the administrator's step
  // can overcome each.
  for (const auto refusal : {std::errc::permission_denied, std::errc::read_only_file_system,
                             std::errc::cross_device_link}) {
    auto steps = standard_steps();
    steps.move = [refusal](const fs::path&, const fs::path&) {
      return std::make_error_code(refusal);
    };
    std::vector<std::string> asked;
    steps.privileged = [&asked](const fs::path& target, const fs::path& replacement) {
      asked = {target.string(), replacement.string()};
      return quibra::host::fail("the user dismissed the prompt");
    };
    notes.clear();
    const auto before = machine();
    Recorded recorded;
    auto status = updater_with(steps).download_and_install(
        signed_offer(gzip_tar(install_folder("0.2.0"))), recorded.sink());
    const std::string name = std::make_error_code(refusal).message();
    ASSERT_FALSE(status) << name;
    EXPECT_EQ(status.error().message, "Failed to move the new app into place") << name;
    ASSERT_EQ(asked.size(), 2u) << name;
    EXPECT_EQ(asked[0], install.string());
    EXPECT_EQ(fs::path(asked[1]).filename(), "quibra");
    EXPECT_NE(std::find(notes.begin(), notes.end(), "app installation needs admin privileges"),
              notes.end());
    EXPECT_EQ(machine(), before) << name;
  }
}

TEST(PrivilegedSwap, TheCommandSwapsFoldersWhateverTheirNamesAndKeepsTheOldOneOnFailure) {
  if (geteuid() != 0) GTEST_SKIP() << "the command runs as root";
  TempDir temp;
  const fs::path install = temp.path / "in stall; rm -rf ~ $(x)", replacement = temp.path / "-new";
  write_file(install / "quibra", "old");
  write_file(replacement / "quibra", "new");
  auto status = updater::run_program(updater::privileged_swap_command(install, replacement));
  ASSERT_TRUE(status && *status == 0);
  EXPECT_EQ(read_file(install / "quibra"), "new");
  // The staged copy is the updater's to remove; the command leaves nothing else beside it.
  const auto beside = [&] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp.path))
      names.insert(entry.path().filename().string());
    return names;
  };
  const std::set<std::string> expected{install.filename().string(), "-new"};
  EXPECT_EQ(beside(), expected);

  status = updater::run_program(updater::privileged_swap_command(install, temp.path / "missing"));
  ASSERT_TRUE(status);
  EXPECT_NE(*status, 0);
  EXPECT_EQ(read_file(install / "quibra"), "new");
  EXPECT_EQ(beside(), expected);
}

TEST(Unpack, RefusesAFolderThatIsNotEmptyAndUnpacksLinksInside) {
  TempDir temp;
  const fs::path archive = temp.path / "p.tar.gz", into = temp.path / "into";
  write_file(archive, gzip_tar(with(install_folder("0.2.0"),
                                    {"quibra/icons/again", AE_IFLNK, "../icons/./quibra.png"})));
  fs::create_directories(into / "x");
  EXPECT_FALSE(updater::unpack(archive, into));
  fs::remove(into / "x");
  ASSERT_TRUE(updater::unpack(archive, into));
  EXPECT_EQ(read_file(into / "quibra" / "icons" / "again"), "png");
}

TEST(Unpack, StopsAtTheSizeLimit) {
  TempDir temp;
  const fs::path archive = temp.path / "p.tar.gz", into = temp.path / "into";
  write_file(archive, gzip_tar({{"big", AE_IFREG, std::string(100000, 'z')}}));
  fs::create_directories(into);
  auto status = updater::unpack(archive, into, {.max_bytes = 50000});
  ASSERT_FALSE(status);
  EXPECT_TRUE(fs::is_empty(into));
}

TEST_F(InstalledApp, ThePackageMustBeTheOfferedVersionAndNewerThanTheRunningOne) {
  const std::string package = gzip_tar(install_folder("0.2.0"));
  struct Case {
    const char* name;
    const char* comment;  // the signed trusted comment
    const char* offered;
    const char* error;
  } cases[] = {
      {"no version field", "quibra 0.2.0 linux-x86_64", "0.2.0", "does not name its version"},
      {"an older signed package offered as new", "version:0.1.1", "0.2.0",
       "is version 0.1.1, not the offered 0.2.0"},
      {"another build of the offered release", "version:0.2.0+other", "0.2.0",
       "not the offered 0.2.0"},
      {"offered as what it is, but older", "version:0.1.1", "0.1.1",
       "not newer than the running 0.1.2"},
      {"the running version again", "version:0.1.2", "0.1.2", "not newer than the running"},
      {"two versions", "version:0.2.0 version:0.1.0", "0.2.0", "does not name its version"},
      {"not a semantic version", "version:latest", "0.2.0", "does not name its version"},
  };
  const auto before = machine();
  for (const auto& c : cases) {
    Recorded recorded;
    auto status =
        updater_with(standard_steps())
            .download_and_install(
                offer_of(package, sign(temp.path / "keys", package, c.comment), c.offered),
                recorded.sink());
    ASSERT_FALSE(status) << c.name;
    EXPECT_NE(status.error().message.find(c.error), std::string::npos)
        << c.name << ": " << status.error().message;
    EXPECT_EQ(machine(), before) << c.name;
  }
  // The fields minisign writes itself (tab-separated) and a leading "v" are read.
  Recorded recorded;
  auto status =
      updater_with(standard_steps())
          .download_and_install(
              offer_of(package, sign(temp.path / "keys", package,
                                     "timestamp:1765000000\tfile:quibra.tar.gz\tversion:v0.2.0")),
              recorded.sink());
  ASSERT_TRUE(status) << status.error().message;
  EXPECT_EQ(read_file(install / "quibra"), "executable 0.2.0");
}

TEST_F(InstalledApp, APackageManagedInstallLearnsOfNewVersionsButNeverDownloads) {
  const auto manifest = [this](bool with_deb) {
    nlohmann::json platforms = {{"linux-x86_64-app", {{"url", feed.url()}, {"signature", "app"}}}};
    if (with_deb)
      platforms["linux-x86_64-deb"] = {{"url", feed.url() + "/quibra_0.2.0_amd64.deb"},
                                       {"signature", "deb"}};
    return nlohmann::json{{"version", "0.2.0"}, {"platforms", platforms}}.dump();
  };
  auto with_endpoint = settings();
  with_endpoint.endpoint = feed.url();
  const updater::Updater updater(with_endpoint, standard_steps());

  // Installed by the updater: its own key, whatever else the feed offers.
  feed.body = manifest(true);
  auto offer = updater.check();
  ASSERT_TRUE(offer && *offer) << (offer ? "no offer" : offer.error().message);
  EXPECT_EQ((*offer)->asset.signature, "app");
  EXPECT_EQ(updater::offer_json(**offer, 1)["installKind"], "self");

  write_file(install / "installed-by", "deb\n");
  const auto before = machine();
  for (const bool with_deb : {true, false}) {
    feed.body = manifest(with_deb);
    offer = updater.check();
    ASSERT_TRUE(offer && *offer) << (offer ? "no offer" : offer.error().message);
    EXPECT_EQ((*offer)->asset.signature, with_deb ? "deb" : "app");
    EXPECT_EQ((*offer)->manifest.version.text(), "0.2.0");
    EXPECT_EQ(updater::offer_json(**offer, 1)["installKind"], "deb");

    const int requests = feed.requests;
    Recorded recorded;
    auto status = updater.download_and_install(**offer, recorded.sink());
    ASSERT_FALSE(status);
    EXPECT_NE(status.error().message.find("package manager"), std::string::npos);
    EXPECT_EQ(feed.requests, requests) << "nothing is downloaded";
    EXPECT_TRUE(recorded.events.empty());
    EXPECT_EQ(machine(), before);
  }
}

TEST_F(InstalledApp, LeftoverUpdateFoldersAreRemovedAtTheNextStart) {
  TempDir private_folder;
  const fs::path app = temp.path / "app";
  write_file(app / ".quibra-update-Ab12Cd/new/quibra/quibra", "half unpacked");
  write_file(app / ".quibra-update-Ef34Gh/package.tar.gz", std::string(1 << 16, 'p'));
  write_file(private_folder.path / ".quibra-update-Ij56Kl/package.tar.gz", "cut off");
  // Not the updater's folders: a file of that name, a link to a folder elsewhere, other folders.
  write_file(app / ".quibra-update-note", "a file");
  write_file(temp.path / "elsewhere/keep", "kept");
  fs::create_symlink(temp.path / "elsewhere", app / ".quibra-update-link");
  write_file(app / "other/keep", "kept");
  const auto updater_here = [&] {
    auto with_private = settings();
    with_private.private_staging = private_folder.path;
    return updater::Updater(with_private, standard_steps());
  };

  // A package-managed install is not the updater's to clean.
  write_file(install / "installed-by", "deb\n");
  auto before = machine();
  updater_here().remove_leftovers();
  EXPECT_EQ(machine(), before);
  EXPECT_TRUE(fs::exists(private_folder.path / ".quibra-update-Ij56Kl"));

  fs::remove(install / "installed-by");
  updater_here().remove_leftovers();
  for (const char* gone : {".quibra-update-Ab12Cd", ".quibra-update-Ef34Gh"})
    EXPECT_FALSE(fs::exists(app / gone)) << gone;
  EXPECT_TRUE(fs::is_empty(private_folder.path));
  EXPECT_EQ(read_file(app / ".quibra-update-note"), "a file");
  EXPECT_TRUE(fs::is_symlink(app / ".quibra-update-link"));
  EXPECT_EQ(read_file(temp.path / "elsewhere/keep"), "kept");
  EXPECT_EQ(read_file(app / "other/keep"), "kept");
  EXPECT_EQ(read_file(install / "quibra"), "executable 0.1.2");
}

namespace {

// An install on another file system than the temporary folder's (/dev/shm, a tmpfs).
class InstalledElsewhere : public InstalledApp {
 protected:
  InstalledElsewhere() : InstalledApp(fs::exists("/dev/shm") ? "/dev/shm" : "/tmp") {}
  void SetUp() override {
    struct stat here {
    }, tmp{};
    if (stat(temp.path.c_str(), &here) != 0 || stat(g_get_tmp_dir(), &tmp) != 0 ||
        here.st_dev == tmp.st_dev)
      GTEST_SKIP() << "no second file system here";
    InstalledApp::SetUp();
  }

  std::set<std::string> staging_in_tmp() {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(g_get_tmp_dir()))
      if (entry.path().filename().string().starts_with(".quibra-update-"))
        out.insert(entry.path().string());
    return out;
  }
};

constexpr uid_t kUser = 65534;  // nobody

}  // namespace

TEST_F(InstalledElsewhere, TheUpdateIsStagedBesideTheInstallSoTheSwapIsARename) {
  auto steps = standard_steps();
  std::vector<std::pair<fs::path, fs::path>> moves;
  const auto rename = steps.move;
  steps.move = [&moves, rename](const fs::path& from, const fs::path& to) {
    moves.emplace_back(from, to);
    return rename(from, to);
  };
  const auto tmp_before = staging_in_tmp();
  Recorded recorded;
  auto status = updater_with(steps).download_and_install(
      signed_offer(gzip_tar(install_folder("0.2.0"))), recorded.sink());
  ASSERT_TRUE(status) << status.error().message;
  EXPECT_EQ(read_file(install / "quibra"), "executable 0.2.0");
  ASSERT_EQ(moves.size(), 2u);
  for (const auto& [from, to] : moves)
    for (const fs::path& path : {from, to})
      EXPECT_EQ(fs::relative(path, temp.path / "app").string().find(".."), std::string::npos)
          << path << " is not beside the install";
  EXPECT_EQ(staging_in_tmp(), tmp_before);
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path / "app"), fs::directory_iterator()), 1);
}

// The user stages in a folder of their own and the administrator's step copies it across file
// systems into place; the install then belongs to root and the user may not change it.
TEST_F(InstalledElsewhere, AnInstallFolderTheUserMayNotWriteIsReplacedAsRootsOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a user and as the administrator";
  TempDir private_folder;  // in the temporary folder: another file system than the install's
  ASSERT_EQ(chown(private_folder.path.c_str(), kUser, kUser), 0);
  fs::permissions(temp.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(temp.path / "app", fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
  auto steps = standard_steps();
  std::vector<std::string> asked;
  // pkexec's part: the command as root.
  steps.privileged = [&asked](const fs::path& target,
                              const fs::path& replacement) -> quibra::host::Status {
    asked = {target.string(), replacement.string()};
    setfsuid(0);
    auto ran = updater::run_program(updater::privileged_swap_command(target, replacement));
    setfsuid(kUser);
    if (!ran || *ran != 0) return quibra::host::fail("the command failed");
    return quibra::host::ok();
  };
  auto with_private = settings();
  with_private.private_staging = private_folder.path;
  const updater::Updater updater(with_private, steps);
  // The package's folders and files as a careless packer left them: everyone may write.
  std::vector<Entry> loose = install_folder("0.2.0");
  for (auto& entry : loose) entry.mode = entry.type == AE_IFDIR ? 0777 : 0666;
  const auto offer = signed_offer(gzip_tar(loose));

  quibra::host::Status status = quibra::host::fail("not run");
  Recorded recorded;
  std::thread user([&] {
    setfsuid(kUser);  // this thread only
    status = updater.download_and_install(offer, recorded.sink());
  });
  user.join();
  ASSERT_TRUE(status) << status.error().message;
  EXPECT_EQ(read_file(install / "quibra"), "executable 0.2.0");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(fs::relative(asked[1], private_folder.path).string().find(".."), std::string::npos)
      << "staged in the user's folder: " << asked[1];
  std::vector<fs::path> all{install};
  for (const auto& entry : fs::recursive_directory_iterator(install)) all.push_back(entry.path());
  for (const auto& path : all) {
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0) << path;
    EXPECT_EQ(info.st_uid, 0u) << path;
    EXPECT_EQ(info.st_gid, 0u) << path;
    if (!S_ISLNK(info.st_mode)) {
      EXPECT_EQ(info.st_mode & 022, 0u) << path << " is writable";
    }
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path / "app"), fs::directory_iterator()), 1)
      << "nothing but the install is left beside it";
  EXPECT_TRUE(fs::is_empty(private_folder.path));
}

namespace {

// An https server (openssl s_server) answering each path with a prepared HTTP response.
class TlsFeed {
 public:
  explicit TlsFeed(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder_);
    auto made = updater::run_program(
        {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-keyout", (folder_ / "key.pem").string(), "-out", cert().string(), "-days", "1",
         "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    EXPECT_TRUE(made && *made == 0) << "openssl could not make a certificate";
    port_ = free_port();
    const std::string key = (folder_ / "key.pem").string(), certificate = cert().string(),
                      accept = "127.0.0.1:" + std::to_string(port_);
    gchar* argv[] = {const_cast<gchar*>("openssl"),
                     const_cast<gchar*>("s_server"),
                     const_cast<gchar*>("-quiet"),
                     const_cast<gchar*>("-HTTP"),
                     const_cast<gchar*>("-accept"),
                     const_cast<gchar*>(accept.c_str()),
                     const_cast<gchar*>("-cert"),
                     const_cast<gchar*>(certificate.c_str()),
                     const_cast<gchar*>("-key"),
                     const_cast<gchar*>(key.c_str()),
                     nullptr};
    const bool spawned =
        g_spawn_async(folder_.c_str(), argv, nullptr,
                      GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                  G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                      nullptr, nullptr, &pid_, nullptr);
    EXPECT_TRUE(spawned) << "openssl s_server did not start";
    for (int i = 0; i < 200 && spawned && !accepting(); ++i) usleep(20000);
  }
  ~TlsFeed() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  fs::path cert() const { return folder_ / "cert.pem"; }
  std::string url(const std::string& name) const {
    return "https://127.0.0.1:" + std::to_string(port_) + "/" + name;
  }
  void answer(const std::string& name, const std::string& head, const std::string& body = "") {
    write_file(folder_ / name, head + "Content-Length: " + std::to_string(body.size()) +
                                   "\r\nConnection: close\r\n\r\n" + body);
  }

 private:
  static int free_port() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
  }
  bool accepting() const {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port_);
    const bool up = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return up;
  }
  fs::path folder_;
  int port_ = 0;
  GPid pid_ = 0;
};

}  // namespace

TEST_F(InstalledApp, AReleaseBuildFollowsNoAddressThatIsNotHttps) {
  TlsFeed tls(temp.path / "tls");
  const std::string package = gzip_tar(install_folder("0.2.0"));
  const std::string signature = sign(temp.path / "keys", package);
  feed.body = package;  // the same package over http
  tls.answer("package", "HTTP/1.1 200 OK\r\n", package);
  tls.answer("to-http", "HTTP/1.1 302 Found\r\nLocation: " + feed.url() + "\r\n");
  const std::string manifest =
      nlohmann::json{{"version", "0.2.0"},
                     {"platforms",
                      {{"linux-x86_64", {{"url", tls.url("package")}, {"signature", signature}}}}}}
          .dump();
  tls.answer("latest.json", "HTTP/1.1 200 OK\r\n", manifest);
  tls.answer("latest-to-http.json", "HTTP/1.1 301 Moved\r\nLocation: " + feed.url() + "\r\n");

  auto release = settings();
  release.require_https = true;
  release.trust_file = tls.cert().string();
  const auto updater_for = [&](const std::string& endpoint) {
    auto with_endpoint = release;
    with_endpoint.endpoint = endpoint;
    return updater::Updater(with_endpoint, standard_steps());
  };

  auto checked = updater_for(tls.url("latest-to-http.json")).check();
  ASSERT_FALSE(checked);
  EXPECT_NE(checked.error().message.find("https"), std::string::npos) << checked.error().message;

  const auto before = machine();
  Recorded refused;
  auto offer = offer_of(package, signature);
  offer.asset.url = tls.url("to-http");
  auto status = updater_for("unused").download_and_install(offer, refused.sink());
  ASSERT_FALSE(status);
  EXPECT_NE(status.error().message.find("https"), std::string::npos) << status.error().message;
  EXPECT_EQ(machine(), before);
  EXPECT_EQ(feed.requests, 0) << "the http address was never asked";

  // The same over https all the way through is taken.
  checked = updater_for(tls.url("latest.json")).check();
  ASSERT_TRUE(checked && *checked) << (checked ? "no offer" : checked.error().message);
  Recorded recorded;
  status = updater_for("unused").download_and_install(**checked, recorded.sink());
  ASSERT_TRUE(status) << status.error().message;
  EXPECT_EQ(read_file(install / "quibra"), "executable 0.2.0");
}

namespace {

struct DroppedPages final : quibra::host::ports::Pages {
  void deliver(std::uint64_t, const nlohmann::json&) override {}
};

}  // namespace

// A check still waiting on the feed when the application quits is cancelled and its thread
// joined before the facility's tear-down returns, not left to run into the exit.
TEST(UpdaterFacility, QuittingCancelsACheckUnderWayAndJoinsItsThread) {
  namespace host = quibra::host;
  host::testing::TempDir dir;
  auto log = host::testing::quiet_log(dir);
  ASSERT_TRUE(log);
  // A feed that takes the connection and never answers.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

  host::bridge::Registry commands;
  std::vector<host::ports::Facility> facilities;
  host::ports::Setup setup(commands, facilities);
  host::Dispatcher main_loop;
  DroppedPages pages;
  updater::Settings settings;
  settings.endpoint =
      "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/latest.json";
  settings.version = "0.1.2";
  settings.install = dir.path;
  host::facilities::updater::install(setup, settings, pages, main_loop.poster(), *log);
  ASSERT_EQ(facilities.size(), 1u);
  ASSERT_TRUE(facilities[0].setup());

  (*commands.find("plugin:updater|check"))(
      {"plugin:updater|check", {}, "main", "app://main"},
      host::bridge::Reply([](host::Result<nlohmann::json>) {}));
  const int client = accept(listener, nullptr, nullptr);  // the check is under way
  ASSERT_GE(client, 0);
  ASSERT_TRUE(facilities[0].teardown);
  facilities[0].teardown();

  log->flush();
  const std::string text = read_file(dir.path / "Quibra.log");
  EXPECT_NE(text.find("update check failed"), std::string::npos) << text;
  EXPECT_NE(text.find("cancelled"), std::string::npos) << text;
  // A check asked for after the tear-down is refused, not started.
  std::optional<host::Result<nlohmann::json>> late;
  (*commands.find("plugin:updater|check"))(
      {"plugin:updater|check", {}, "main", "app://main"},
      host::bridge::Reply([&late](host::Result<nlohmann::json> answer) { late = answer; }));
  ASSERT_TRUE(late);
  EXPECT_FALSE(*late);
  close(client);
  close(listener);
}
