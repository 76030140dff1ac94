// Which object paths public storage serves, and that none leaves its folder.
#include "storage/storage.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using quibra::storage::resolve;

TEST(Storage, ObjectPathsStayInsideTheFolder) {
  fs::path root = fs::temp_directory_path() / ("quibra-storage-" + std::to_string(::getpid()));
  fs::create_directories(root / "releases" / "v1");
  fs::create_directories(root.string() + "-secret");
  std::ofstream(root / "releases" / "latest.json") << "{}";
  std::ofstream(root.string() + "-secret/key") << "k";
  fs::create_directory_symlink(root.string() + "-secret", root / "releases" / "out");

  struct Case {
    std::string path;
    bool served;
  } cases[] = {
      {"releases/latest.json", true},
      {"releases/v1/quibra.tar.gz", true},  // resolves; whether it exists is the server's question
      {"releases/../releases/latest.json", false},
      {"releases/./latest.json", false},
      {"../quibra-storage-secret/key", false},
      {"releases//latest.json", false},
      {"releases/out/key", false},
      {"releases\\..\\x", false},
      {"releases", false},
      {"", false},
      {"/etc/passwd", false},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve(root, c.path).has_value(), c.served) << c.path;
  EXPECT_EQ(*resolve(root, "releases/latest.json"),
            fs::canonical(root / "releases" / "latest.json"));
  fs::remove_all(root);
  fs::remove_all(root.string() + "-secret");
}

TEST(Storage, ContentTypesOfTheReleaseFeed) {
  using quibra::storage::content_type_for;
  EXPECT_EQ(content_type_for("latest.json"), "application/json");
  EXPECT_EQ(content_type_for("quibra_1.2.0_x86_64.tar.gz"), "application/gzip");
  EXPECT_EQ(content_type_for("quibra.tar.gz.sig"), "text/plain; charset=utf-8");
  EXPECT_EQ(content_type_for("blob"), "application/octet-stream");
}
