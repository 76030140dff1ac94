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
  };
  for (const Case& c : cases) EXPECT_EQ(redact_url(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace quibra::host::log
