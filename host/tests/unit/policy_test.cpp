#include <gtest/gtest.h>

#include "policy/downloads.hpp"
#include "policy/frames.hpp"
#include "policy/permissions.hpp"

namespace quibra::host::policy {
namespace {

TEST(Frames, CarryTheBridgeOnlyInTheViewsOwnDocuments) {
  EXPECT_EQ(Frames("app://main").bridge_documents(), std::vector<std::string>{"app://main/*"});
  // Patterns match hosts without ports; the scripts compare the whole origin themselves.
  EXPECT_EQ(Frames("http://localhost:3000").bridge_documents(),
            std::vector<std::string>{"http://localhost/*"});
}

TEST(Frames, LoadOnlyFramesOfTheViewsOrigin) {
  const Frames frames("app://main");
  struct Case {
    const char* uri;
    bool allowed;
  };
  const Case cases[] = {
      {"app://main/en/privacy/", true},
      {"blob:app://main/3f1c", true},
      {"http://127.0.0.1:8080/", false},
      {"https://example.org/", false},
      {"app://other/", false},
      {"blob:http://127.0.0.1:8080/3f1c", false},
      {"data:text/html,<p>x", false},
      {"about:blank", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(frames.may_load_subframe(c.uri), c.allowed) << c.uri;
}

TEST(Frames, JudgeACallByTheFrameThatSentIt) {
  const Frames frames("app://main");
  struct Case {
    const char* frame;
    const char* view;
    const char* origin;
  };
  const Case cases[] = {
      {"app://main", "app://main/en/sign-in/", "app://main"},
      {"app://main", "blob:app://main/3f1c", "app://main"},
      // A frame of another origin inside our page, or a view that moved on meanwhile.
      {"http://127.0.0.1:8080", "app://main/en/sign-in/", ""},
      {"app://main", "http://127.0.0.1:8080/", ""},
      {"", "app://main/en/", ""},
      {"null", "app://main/en/", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(frames.caller_origin(c.frame, c.view), c.origin) << c.frame << " in " << c.view;
}

TEST(Downloads, NeverOverwriteNorEscapeTheFolder) {
  const std::filesystem::path folder = "/home/u/Downloads";
  const std::set<std::filesystem::path> existing = {folder / "expenses.csv",
                                                    folder / "expenses (1).csv", folder / "notes"};
  const auto exists = [&](const std::filesystem::path& p) { return existing.contains(p); };
  std::set<std::filesystem::path> claimed;
  struct Case {
    const char* suggested;
    const char* saved;
  };
  const Case cases[] = {
      {"expenses.csv", "expenses (2).csv"},
      {"expenses.csv", "expenses (3).csv"},  // claimed by the previous download of this run
      {"report.csv", "report.csv"},
      {"../../.bashrc", ".bashrc"},
      {"a\\b\\c.txt", "c.txt"},
      {"", "download"},
      {"..", "download (1)"},
      {"notes", "notes (1)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(download_target(folder, c.suggested, claimed, exists), folder / c.saved)
        << c.suggested;
}

TEST(Permissions, GrantTheMicrophoneAndNothingElse) {
  using Kind = PermissionRequest::Kind;
  struct Case {
    PermissionRequest request;
    bool granted;
  };
  const Case cases[] = {
      {{Kind::media, true, false}, true},   {{Kind::device_list, false, false}, true},
      {{Kind::media, true, true}, false},   {{Kind::media, false, true}, false},
      {{Kind::other, false, false}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(grants(c.request), c.granted)
        << static_cast<int>(c.request.kind) << c.request.audio << c.request.video;
}

}  // namespace
}  // namespace quibra::host::policy
