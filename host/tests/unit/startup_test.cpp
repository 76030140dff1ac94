#include "app/startup.hpp"

#include <gtest/gtest.h>

#include "ports/settings.hpp"

namespace quibra::host::app {
namespace {

TEST(Startup, BuildsConfigurationSiteAndAccessOnItsThread) {
  auto outcome = build_startup_on_thread({});
  ASSERT_FALSE(outcome.thread_failed);
  ASSERT_TRUE(outcome.startup.has_value()) << outcome.error;
  const Config& config = outcome.startup->config;
  EXPECT_EQ(config.product_name, "Quibra");
  EXPECT_EQ(config.version, settings::kVersion);
  EXPECT_EQ(config.identifier, "com.quibra.desktop");
  EXPECT_EQ(config.first_address, "app://main/en/sign-in/");
  EXPECT_EQ(config.window.title, "Quibra");
  EXPECT_EQ(config.window.width, 1200);
  EXPECT_EQ(config.window.height, 800);
  EXPECT_EQ(config.window.min_width, 900);
  EXPECT_EQ(config.window.min_height, 620);
  EXPECT_NE(outcome.startup->site.find("/en/sign-in/index.html"), nullptr);
  EXPECT_TRUE(outcome.startup->access.allows("get_startup_deeplink", "main", "app://main"));
}

TEST(Startup, DevelopmentBuildLoadsFromTheDevServerOnly) {
  Variant dev;
  dev.dev_server = "http://localhost:3000";
  const Startup startup = build_startup(dev);
  EXPECT_EQ(startup.config.first_address, "http://localhost:3000/en/sign-in/");
  EXPECT_TRUE(startup.access.allows("get_startup_deeplink", "main", "http://localhost:3000"));
  EXPECT_FALSE(startup.access.allows("get_startup_deeplink", "main", "app://main"));
  EXPECT_FALSE(
      build_startup({}).access.allows("get_startup_deeplink", "main", "http://localhost:3000"));
}

TEST(Startup, TakesQuibraUrlsFromTheArguments) {
  struct Case {
    std::vector<const char*> args;
    std::vector<std::string> urls;
  };
  const Case cases[] = {
      {{"quibra"}, {}},
      {{"quibra", "quibra://auth/callback?code=x"}, {"quibra://auth/callback?code=x"}},
      {{"quibra", "QUIBRA://auth/callback", "quibra:x"}, {"QUIBRA://auth/callback", "quibra:x"}},
      {{"quibra", "--automation", "https://example.org", "quibraX://y"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    EXPECT_EQ(open_request_urls(static_cast<int>(argv.size()), argv.data(), "quibra"), c.urls);
  }
}

TEST(Startup, OnlyTheRecordArgumentAsksToRecord) {
  struct Case {
    std::vector<const char*> args;
    bool record;
  };
  const Case cases[] = {
      {{"quibra", "--record"}, true},
      {{"quibra", "--automation", "--record", "quibra://auth/callback?code=x"}, true},
      {{"quibra"}, false},
      // What a link can carry is one URL argument: none of these is the flag.
      {{"quibra", "quibra://record"}, false},
      {{"quibra", "quibra:--record"}, false},
      {{"quibra", "quibra://auth/callback?record=1 --record"}, false},
      {{"quibra", "--record=yes"}, false},
      {{"quibra", "--RECORD"}, false},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    EXPECT_EQ(open_request(static_cast<int>(argv.size()), argv.data(), "quibra").record, c.record)
        << c.args.back();
  }
}

}  // namespace
}  // namespace quibra::host::app
