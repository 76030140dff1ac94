// Byte ranges: stored files answer the part asked for; a Range header that cannot be read or
// served is refused with an error record, never an empty answer.
#include <filesystem>
#include <fstream>

#include "harness.hpp"

using namespace harness;

namespace {

TEST(Ranges, StoredFilesAnswerValidRangesAndRefuseBadOnesWithARecord) {
  std::filesystem::path releases = std::filesystem::path(data_dir()) / "storage" / "releases";
  std::ofstream(releases / "range.txt") << "0123456789";
  const std::string file = "/storage/v1/object/public/releases/range.txt";

  struct Part {
    std::string range, body;
  } parts[] = {{"bytes=2-4", "234"}, {"bytes=7-", "789"}, {"bytes=-2", "89"}, {"bytes=8-99", "89"}};
  for (const auto& p : parts) {
    auto r = Api().get(file, {{"Range", p.range}});
    EXPECT_EQ(r.status, 206) << p.range << ": " << r.body;
    EXPECT_EQ(r.body, p.body) << p.range;
  }
  auto whole = Api().get(file);
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.body, "0123456789");

  // Well formed, but past the end of the file.
  auto past = Api().get(file, {{"Range", "bytes=10-12"}});
  EXPECT_EQ(past.status, 416) << past.body;
  EXPECT_EQ(past.header("Content-Range"), "bytes */10");
  ASSERT_TRUE(past.json.is_object()) << "'" << past.body << "'";
  EXPECT_FALSE(past.json.value("message", "").empty()) << past.body;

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
