// Byte ranges: stored files answer the part asked for; a Range header that cannot be read is
// refused with an error record, never an empty answer.
#include <filesystem>
#include <fstream>

#include "harness.hpp"

using namespace harness;

namespace {

TEST(Ranges, StoredFilesAnswerValidRangesAndRefuseBadOnesWithARecord) {
  std::filesystem::path releases = std::filesystem::path(data_dir()) / "storage" / "releases";
  std::ofstream(releases / "range.txt") << "0123456789";
  const std::string file = "/storage/v1/object/public/releases/range.txt";

  auto part = Api().get(file, {{"Range", "bytes=2-4"}});
  EXPECT_EQ(part.status, 206) << part.body;
  EXPECT_EQ(part.body, "234");

  // Each refused by the server before any route runs; the last has a valid range before the
  // bad one, which must not cut the record.
  for (std::string range : {"bytes=5-2", "bytes=abc", "pages=1-2", "bytes=0-1,9-3"}) {
    for (const std::string& path : {file, std::string("/rest/v1/expenses?select=id")}) {
      auto r = Api().get(path, {{"Range", range}});
      EXPECT_EQ(r.status, 416) << path << " " << range;
      ASSERT_TRUE(r.json.is_object()) << path << " " << range << ": '" << r.body << "'";
      EXPECT_FALSE(r.json.value("code", "").empty()) << path << " " << range << ": " << r.body;
      EXPECT_FALSE(r.json.value("message", "").empty()) << path << " " << range << ": " << r.body;
      EXPECT_NE(r.header("Content-Type").find("application/json"), std::string::npos) << range;
    }
  }
}

}  // namespace
