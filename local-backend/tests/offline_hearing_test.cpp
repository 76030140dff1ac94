// What a recording meets before the model is ready: each state its own coded answer, and
// settings that cannot be used refused at start with their name.
#include "ai/offline_hearing.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace quibra;
using namespace quibra::ai;
namespace fs = std::filesystem;

namespace {

struct Folder {
  fs::path path = fs::temp_directory_path() / ("quibra-offline-test-" + std::to_string(::getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() { fs::remove_all(path); }
};

Unheard settled_refusal(OfflineHearing& hearing) {
  for (int i = 0; i < 500; ++i) {
    auto refusal = hearing.not_ready();
    if (!refusal || refusal->code != "speech_preparing")
      return refusal.value_or(Unheard{200, "", ""});
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return *hearing.not_ready();
}

}  // namespace

TEST(OfflineHearing, EachModelThatCannotServeHasItsOwnAnswer) {
  Folder folder;
  const fs::path bert = folder.path / "bert";
  fs::create_directories(bert);
  for (const auto& f : models::whisper_files()) std::ofstream(bert / f.name) << "{}";
  std::ofstream(bert / "config.json") << R"({"model_type": "bert"})";
  struct Case {
    const char* what;
    std::string model;
    const char* code;
    const char* reason;  // empty: none given
    bool retry;
  };
  const std::vector<Case> cases = {
      {"turned off", "none", "speech_not_configured", "", false},
      {"a folder that is not there", (folder.path / "nowhere").string(), "speech_unavailable",
       "unknown_model", false},
      {"a folder of another kind of model", bert.string(), "speech_unavailable", "not_whisper",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OfflineOptions options;
    options.model = c.model;
    options.hub.offline = true;
    OfflineHearing hearing(options);
    Unheard refusal = settled_refusal(hearing);
    EXPECT_EQ(refusal.status, 503);
    EXPECT_EQ(refusal.code, c.code) << refusal.message;
    EXPECT_EQ(refusal.extra.value("reason", ""), c.reason);
    EXPECT_EQ(refusal.retry_after_seconds >= 0, c.retry);
    EXPECT_FALSE(refusal.message.empty());
  }
}

TEST(OfflineHearing, SettingsOutOfRangeAreRefusedByName) {
  for (const char* name : {"QUIBRA_SPEECH_WORKERS", "QUIBRA_SPEECH_THREADS",
                           "QUIBRA_SPEECH_QUEUE_PER_USER", "QUIBRA_SPEECH_DEADLINE_S"}) {
    for (const char* value : {"0", "-2", "two", "99999999"}) {
      SCOPED_TRACE(std::string(name) + "=" + value);
      setenv(name, value, 1);
      auto options = offline_options_from_environment(32);
      unsetenv(name);
      ASSERT_FALSE(options);
      EXPECT_NE(options.error().find(name), std::string::npos) << options.error();
    }
  }
  setenv("QUIBRA_SPEECH_WORKERS", "3", 1);
  auto options = offline_options_from_environment(32);
  unsetenv("QUIBRA_SPEECH_WORKERS");
  ASSERT_TRUE(options);
  EXPECT_EQ(options->workers, 3u);
}
