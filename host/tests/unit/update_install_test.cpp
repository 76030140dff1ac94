#include <archive.h>
#include <archive_entry.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "facilities/updater/swap.hpp"
#include "facilities/updater/unpack.hpp"
#include "facilities/updater/updater.hpp"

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
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "quibra-update-test-XXXXXX").string();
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
    archive_entry_set_perm(entry, item.type == AE_IFDIR ? 0755 : 0644);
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

// The release tool's signing, made with the test key.
std::string sign(const fs::path& folder, const std::string& bytes, const char* key = "test.key") {
  const fs::path package = folder / "to-sign", signature = folder / "to-sign.minisig";
  write_file(package, bytes);
  auto status = updater::run_program(
      {"minisign", "-S", "-s", std::string(QUIBRA_MINISIGN_FIXTURES) + "/" + key, "-m",
       package.string(), "-x", signature.string(), "-t", "quibra test package"});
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

 private:
  void serve() {
    while (!stopping_) {
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) return;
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

  updater::Updater updater_with(updater::SwapSteps steps) {
    updater::Settings settings;
    settings.endpoint = "unused";
    settings.public_key = test_public_key();
    settings.version = "0.1.2";
    settings.install = install;
    return updater::Updater(settings, std::move(steps));
  }

  updater::SwapSteps standard_steps() {
    return updater::SwapSteps::standard([this](const std::string& note) { notes.push_back(note); });
  }

  updater::Offer offer_of(const std::string& package, const std::string& signature) {
    feed.body = package;
    updater::Offer offer;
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
      {"signed by another key", {good, sign(temp.path / "keys", good, "other.key")}, "another key"},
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
  auto steps = standard_steps();
  steps.move = [](const fs::path&, const fs::path&) {
    return std::make_error_code(std::errc::permission_denied);
  };
  std::vector<std::string> asked;
  steps.privileged = [&asked](const fs::path& target, const fs::path& replacement) {
    asked = {target.string(), replacement.string()};
    return quibra::host::fail("the user dismissed the prompt");
  };
  const auto before = machine();
  Recorded recorded;
  auto status = updater_with(steps).download_and_install(
      signed_offer(gzip_tar(install_folder("0.2.0"))), recorded.sink());
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message, "Failed to move the new app into place");
  EXPECT_EQ(asked.at(0), install.string());
  EXPECT_EQ(fs::path(asked.at(1)).filename(), "quibra");
  EXPECT_NE(std::find(notes.begin(), notes.end(), "app installation needs admin privileges"),
            notes.end());
  EXPECT_EQ(machine(), before);
}

TEST(PrivilegedSwap, TheCommandSwapsFoldersWhateverTheirNamesAndKeepsTheOldOneOnFailure) {
  TempDir temp;
  const fs::path install = temp.path / "in stall; rm -rf ~ $(x)", replacement = temp.path / "-new";
  write_file(install / "quibra", "old");
  write_file(replacement / "quibra", "new");
  auto status = updater::run_program(updater::privileged_swap_command(install, replacement));
  ASSERT_TRUE(status && *status == 0);
  EXPECT_EQ(read_file(install / "quibra"), "new");
  EXPECT_FALSE(fs::exists(replacement));
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path), fs::directory_iterator()), 1);

  status = updater::run_program(updater::privileged_swap_command(install, temp.path / "missing"));
  ASSERT_TRUE(status);
  EXPECT_NE(*status, 0);
  EXPECT_EQ(read_file(install / "quibra"), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path), fs::directory_iterator()), 1);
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
