#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "site/table.hpp"

namespace quibra::host::site {
namespace {

std::string fixture_file(const std::string& key) {
  std::ifstream in(std::string(QUIBRA_FIXTURE_SITE) + key, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class SiteTest : public ::testing::Test {
 protected:
  Table table{embedded_site()};
};

TEST_F(SiteTest, ResolvesRequestPaths) {
  struct Case {
    const char* path;
    const char* key;  // nullptr: not found
  };
  const Case cases[] = {
      {"/en/sign-in/", "/en/sign-in/index.html"},
      {"/en/sign-in", "/en/sign-in/index.html"},
      {"/en/%73ign-in/", "/en/sign-in/index.html"},
      {"/en/%73%69gn-in", "/en/sign-in/index.html"},
      {"/fr", "/fr/index.html"},
      {"/fr/", "/fr/index.html"},
      {"/404", "/404.html"},
      {"/en/sign-in/index.txt", "/en/sign-in/index.txt"},
      {"/_app/immutable/app.css", "/_app/immutable/app.css"},
      {"/auth/open-app/", "/auth/open-app/index.html"},
      {"/", nullptr},
      {"", nullptr},
      {"/auth/callback", nullptr},
      {"/en/sign-in//", nullptr},
      {"/de/", nullptr},
      {"/en/%zz", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto entry = resolve(table, c.path);
    if (c.key) {
      ASSERT_TRUE(entry.ok()) << entry.error().message;
      EXPECT_EQ((*entry)->key, c.key);
    } else {
      ASSERT_FALSE(entry.ok());
      EXPECT_EQ(entry.error().message, "asset not found");
    }
  }
}

TEST_F(SiteTest, ServesDecompressedBytesWithTheirContentType) {
  struct Case {
    const char* path;
    const char* key;
    const char* mime;
  };
  const Case cases[] = {
      {"/_app/immutable/app.css", "/_app/immutable/app.css", "text/css"},
      {"/_app/immutable/app.js", "/_app/immutable/app.js", "text/javascript"},
      {"/en/sign-in/", "/en/sign-in/index.html", "text/html"},
      {"/en/sign-in/index.txt", "/en/sign-in/index.txt", "text/plain"},
      {"/logo.svg", "/logo.svg", "image/svg+xml"},
      {"/shape", "/shape", "image/svg+xml"},  // no extension: told by the bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto asset = load(table, c.path);
    ASSERT_TRUE(asset.ok()) << asset.error().message;
    EXPECT_EQ(asset->key, c.key);
    EXPECT_EQ(asset->mime, c.mime);
    EXPECT_EQ(asset->bytes, fixture_file(c.key));
  }
}

TEST(SiteContentType, FollowsTheExtensionThenTheBytes) {
  struct Case {
    const char* key;
    std::string bytes;
    const char* mime;
  };
  const Case cases[] = {
      {"/a.json", "{}", "application/json"},
      {"/f.woff2", "", "font/woff2"},
      {"/i.png", "", "image/png"},
      {"/i.JPG", "", "image/jpeg"},
      {"/favicon.ico", "", "image/x-icon"},
      {"/site.webmanifest", "{}", "application/manifest+json"},
      {"/blob", "\x89PNG\r\n", "image/png"},
      {"/page", "  <!DOCTYPE html><html>", "text/html"},
      {"/notes", "plain words", "text/plain"},
      {"/data", std::string("\x01\x00\x02", 3), "application/octet-stream"},
      {"/dir.d/file", "text", "text/plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(content_type(c.key, c.bytes), c.mime) << c.key;
}

TEST(SitePercentDecode, DecodesUtf8AndReplacesInvalidSequences) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"/en/%73ign-in", "/en/sign-in"},
      {"/ar/%D8%B9", "/ar/\xD8\xB9"},
      {"/a%20b", "/a b"},
      {"/bad%FF", "/bad\xEF\xBF\xBD"},
      {"/cut%E2%82", "/cut\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"/overlong%C0%AF", "/overlong\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"/pct%", "/pct%"},
      {"/pct%4", "/pct%4"},
      {"/pct%zz", "/pct%zz"},
  };
  for (const Case& c : cases) EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
}

TEST(SiteDecompress, ReportsACorruptEntry) {
  const Entry broken{"/x.css", "not brotli at all", 10};
  auto bytes = decompress(broken);
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error().message, "corrupt asset /x.css");
}

}  // namespace
}  // namespace quibra::host::site
