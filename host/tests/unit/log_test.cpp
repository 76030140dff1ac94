#include "log/log.hpp"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <fstream>
#include <regex>

#include "test_log.hpp"

namespace quibra::host::log {
namespace {

using quibra::host::testing::TempDir;

std::vector<std::string> lines_of(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Log, WritesDateTimeLevelAndModuleInUtc) {
  TempDir dir;
  const auto file = dir.path / "nested" / "logs" / "Quibra.log";
  auto log = Log::open({file, 40000, 3, false});
  ASSERT_TRUE(log.ok()) << log.error().message;
  struct Case {
    spdlog::level::level_enum level;
    const char* name;
  };
  const Case cases[] = {{spdlog::level::trace, "TRACE"},
                        {spdlog::level::debug, "DEBUG"},
                        {spdlog::level::info, "INFO"},
                        {spdlog::level::warn, "WARN"},
                        {spdlog::level::err, "ERROR"}};
  const std::time_t now = std::time(nullptr);
  for (const Case& c : cases) (*log)->module("site")->log(c.level, "served {} -> {}", "/a", "/b");

  const auto lines = lines_of(file);
  ASSERT_EQ(lines.size(), std::size(cases));
  const std::regex shape(
      R"(^\[(\d{4}-\d{2}-\d{2})\]\[(\d{2}:\d{2}:\d{2})\]\[([A-Z]+)\]\[site\] served /a -> /b$)");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[i], match, shape)) << lines[i];
    EXPECT_EQ(match[3], cases[i].name);
    std::tm tm{};
    strptime((match[1].str() + " " + match[2].str()).c_str(), "%Y-%m-%d %H:%M:%S", &tm);
    EXPECT_LE(std::abs(timegm(&tm) - now), 5) << "not UTC: " << lines[i];
  }
}

TEST(Log, RotatesAtFortyThousandBytes) {
  TempDir dir;
  const auto file = dir.path / "Quibra.log";
  auto log = Log::open({file, 40000, 3, false});
  ASSERT_TRUE(log.ok());
  const std::string filler(80, 'x');
  for (int i = 0; i < 1500; ++i) (*log)->module("host")->info("{} {}", i, filler);
  (*log)->flush();

  ASSERT_TRUE(std::filesystem::exists(dir.path / "Quibra.1.log"));
  for (const auto& item : std::filesystem::directory_iterator(dir.path)) {
    EXPECT_LE(std::filesystem::file_size(item.path()), 40000u) << item.path();
  }
  const auto lines = lines_of(file);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("1499 "), std::string::npos);  // the newest line is in the live file
}

TEST(Log, DefaultFileFollowsXdgStateHome) {
  const char* previous = std::getenv("XDG_STATE_HOME");
  const std::string saved = previous ? previous : "";
  setenv("XDG_STATE_HOME", "/tmp/state-here", 1);
  EXPECT_EQ(default_file("com.quibra.desktop", "Quibra"),
            "/tmp/state-here/com.quibra.desktop/logs/Quibra.log");
  unsetenv("XDG_STATE_HOME");
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  if (!home.empty())
    EXPECT_EQ(default_file("com.quibra.desktop", "Quibra"),
              home + "/.local/state/com.quibra.desktop/logs/Quibra.log");
  if (previous) setenv("XDG_STATE_HOME", saved.c_str(), 1);
}

TEST(Log, RedactsParameterValuesOfUrls) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"quibra://auth/callback?code=abc123", "quibra://auth/callback?code=<redacted>"},
      {"quibra://auth/callback?code=x&type=magiclink#access_token=t&refresh_token=r",
       "quibra://auth/"
       "callback?code=<redacted>&type=<redacted>#access_token=<redacted>&refresh_token=<redacted>"},
      {"quibra://auth/callback?token_hash=h&type=email",
       "quibra://auth/callback?token_hash=<redacted>&type=<redacted>"},
      {"quibra://auth/callback#y", "quibra://auth/callback#<redacted>"},
      {"QUIBRA://auth/callback?code=x", "QUIBRA://auth/callback?code=<redacted>"},
      {"quibra://auth/callback?error=&x", "quibra://auth/callback?error=&<redacted>"},
      {"quibra://auth/callback", "quibra://auth/callback"},
      {"app://main/en/sign-in/", "app://main/en/sign-in/"},
      {"https://example.org/authorize?code_challenge=c",
       "https://example.org/authorize?code_challenge=<redacted>"},
      // User-info, a code in our own scheme's path, mail and telephone addresses.
      {"quibra://user:secret@auth/callback", "quibra://<redacted>@auth/callback"},
      {"https://user:secret@example.org/x?y=1", "https://<redacted>@example.org/x?y=<redacted>"},
      {"quibra://auth/callback/abc123secret", "quibra://auth/<redacted>"},
      {"quibra://auth/abc123secret?x=1", "quibra://auth/<redacted>?x=<redacted>"},
      {"quibra://auth/callback/", "quibra://auth/callback/"},
      {"quibra://auth/", "quibra://auth/"},
      {"mailto:someone@example.org", "mailto:<redacted>"},
      {"MAILTO:someone@example.org?subject=Hi", "MAILTO:<redacted>?subject=<redacted>"},
      {"tel:0612345678", "tel:<redacted>"},
  };
  for (const Case& c : cases) EXPECT_EQ(redact_url(c.in), c.out) << c.in;
}

TEST(Log, KeepsEveryRecordOnOneLineOfBoundedLength) {
  TempDir dir;
  const auto file = dir.path / "Quibra.log";
  auto log = Log::open({file, 40000, 3, false});
  ASSERT_TRUE(log.ok());
  auto site = (*log)->module("site");
  site->debug("asset {} not found", "/x\n[2026-01-01][00:00:00][ERROR][host] forged\r\x1b[2J\x7f");
  site->info("{}", std::string(1'000'000, 'y'));
  site->info("{}", std::string(kMaxMessageBytes - 1, 'z') + "éx");
  (*log)->flush();

  const auto lines = lines_of(file);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find(
                R"(asset /x\n[2026-01-01][00:00:00][ERROR][host] forged\r\x1B[2J\x7F not found)"),
            std::string::npos)
      << lines[0];
  EXPECT_LT(lines[1].size(), kMaxMessageBytes + 100);
  EXPECT_TRUE(
      lines[1].ends_with(" [" + std::to_string(1'000'000 - kMaxMessageBytes) + " more bytes cut]"))
      << lines[1].substr(lines[1].size() - 60);
  // Cut between characters, never inside one.
  EXPECT_TRUE(lines[2].ends_with("z [3 more bytes cut]")) << lines[2].substr(lines[2].size() - 60);

  // A stream of huge records never makes a file larger than the limit.
  for (int i = 0; i < 30; ++i) site->info("{}", std::string(1'000'000, 'w'));
  (*log)->flush();
  for (const auto& item : std::filesystem::directory_iterator(dir.path))
    EXPECT_LE(std::filesystem::file_size(item.path()), 40000u) << item.path();
}

TEST(Log, FolderAndFilesAreTheOwnersOnly) {
  TempDir dir;
  const auto app = dir.path / "com.quibra.desktop";
  const auto file = app / "logs" / "Quibra.log";
  std::filesystem::create_directories(app / "logs");
  std::filesystem::permissions(app / "logs", std::filesystem::perms::all);
  {
    std::ofstream old(file);  // left by an earlier version, readable by all
  }
  std::filesystem::permissions(
      file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  auto log = Log::open({file, 40000, 3, false});
  ASSERT_TRUE(log.ok());
  const std::string filler(80, 'x');
  for (int i = 0; i < 1000; ++i) (*log)->module("host")->info("{} {}", i, filler);
  (*log)->flush();

  const auto mode = [](const std::filesystem::path& p) {
    return std::filesystem::status(p).permissions() & std::filesystem::perms::all;
  };
  EXPECT_EQ(mode(app), std::filesystem::perms::owner_all);
  EXPECT_EQ(mode(app / "logs"), std::filesystem::perms::owner_all);
  ASSERT_TRUE(std::filesystem::exists(app / "logs" / "Quibra.1.log"));
  for (const auto& item : std::filesystem::directory_iterator(app / "logs"))
    EXPECT_EQ(mode(item.path()),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << item.path();
}

TEST(Log, WritesNoFileUntilAskedTo) {
  TempDir dir;
  const auto file = dir.path / "logs" / "Quibra.log";
  Options options{file, 40000, 3, false};
  options.to_file = false;
  auto log = Log::open(options);
  ASSERT_TRUE(log.ok());
  auto host = (*log)->module("host");
  host->info("handed 1 URL(s) to the running instance");
  EXPECT_FALSE(std::filesystem::exists(file));

  ASSERT_TRUE((*log)->open_file().ok());
  host->info("now the running instance");
  (*log)->module("site")->info("a module made later");
  (*log)->flush();
  const auto lines = lines_of(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with("[host] now the running instance"));
  EXPECT_TRUE(lines[1].ends_with("[site] a module made later"));
}

}  // namespace
}  // namespace quibra::host::log
