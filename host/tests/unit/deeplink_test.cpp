#include <gtest/gtest.h>

#include "facilities/deeplink/url.hpp"
#include "handoff/handoff.hpp"

namespace quibra::host::deeplink {
namespace {

TEST(Urls, AreSerialisedAsBrowsersSerialiseThem) {
  struct Case {
    const char* in;
    const char* out;  // nullptr: does not parse
  };
  const Case cases[] = {
      {"quibra://auth/callback?code=X", "quibra://auth/callback?code=X"},
      // One code in two spellings is one URL.
      {"QUIBRA://auth/callback?code=X", "quibra://auth/callback?code=X"},
      {"  quibra://auth/call\nback?co\tde=X\r\n", "quibra://auth/callback?code=X"},
      {"quibra://auth/a/../callback/./x/%2e%2E/?q", "quibra://auth/callback/?q"},
      {"quibra://auth/callback?code=a b\"<>", "quibra://auth/callback?code=a%20b%22%3C%3E"},
      {"quibra://auth/callback#access_token=é `x`",
       "quibra://auth/callback#access_token=%C3%A9%20%60x%60"},
      {"quibra://auth/{x}^", "quibra://auth/%7Bx%7D%5E"},
      {"quibra://auth/callback?code=%41", "quibra://auth/callback?code=%41"},
      {"quibra://AUTH/callback",
       "quibra://AUTH/callback"},  // the host of this scheme keeps its case
      {"quibra://auth", "quibra://auth"},
      {"quibra://", "quibra://"},
      {"quibra://auth:0080/x", "quibra://auth:80/x"},
      {"quibra://user:pa ss@auth/", "quibra://user:pa%20ss@auth/"},
      {"quibra://[::1]/x", "quibra://[::1]/x"},
      {"quibra://[0:0:0:0:0:0:0:1]:1/", "quibra://[::1]:1/"},
      {"quibra:opaque thing", "quibra:opaque thing"},
      {"quibra:/x/../y", "quibra:/y"},
      {"quibra:\xff", "quibra:%EF%BF%BD"},
      {"quibra://[::1", nullptr},
      {"quibra://a b/c", nullptr},
      {"quibra://a<b/", nullptr},
      {"quibra://a|b/", nullptr},
      {"quibra://auth:x/", nullptr},
      {"quibra://auth:65536/", nullptr},
      {"quibra://user@/", nullptr},
      {"quibra://[nothex]/", nullptr},
      {"://auth", nullptr},
      {"1quibra://auth", nullptr},
      {"quibra//auth", nullptr},
      {"", nullptr},
      {"https://example.org/auth/callback", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const auto url = serialise_url(c.in);
    if (c.out) {
      ASSERT_TRUE(url.has_value());
      EXPECT_EQ(*url, c.out);
      EXPECT_EQ(serialise_url(*url), *url) << "serialising twice changes nothing";
    } else {
      EXPECT_FALSE(url.has_value()) << *url;
    }
  }
}

TEST(Handoff, RequestsKeepEveryByteOfEveryUrlAndTheRecordFlag) {
  const std::vector<handoff::Request> requests = {
      {},
      {{"quibra://auth/callback?code=x"}},
      {{"quibra://auth/callback?code=a\nquibra://auth/other", std::string("nul\0inside", 10), ""}},
      {{std::string(200 * 1024, 'a')}},
      {{}, true},
      {{"quibra://auth/callback?code=x"}, true},
  };
  for (const auto& request : requests) {
    auto encoded = handoff::encode_request(request);
    ASSERT_TRUE(encoded.ok()) << encoded.error().message;
    // Byte by byte, as a slow peer sends it.
    handoff::RequestReader reader;
    for (std::size_t i = 0; i < encoded->size(); ++i) {
      ASSERT_EQ(reader.state(), handoff::RequestReader::State::more) << "done early at " << i;
      reader.feed(encoded->substr(i, 1));
    }
    ASSERT_EQ(reader.state(), handoff::RequestReader::State::done) << reader.refusal();
    EXPECT_EQ(reader.request(), request);
  }
}

TEST(Handoff, RefusesWhatDoesNotFit) {
  const std::string big(handoff::kMaxRequestBytes / 2, 'a');
  EXPECT_FALSE(handoff::encode_request({{big, big}}).ok());
  EXPECT_FALSE(
      handoff::encode_request({std::vector<std::string>(handoff::kMaxUrls + 1, "q:")}).ok());

  struct Case {
    const char* what;
    std::string bytes;
  };
  const auto u32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  // The magic and no flags.
  const std::string head = std::string(handoff::kMagic) + u32(0);
  const Case cases[] = {
      {"the line-based form", "open\nquibra://auth/callback\n\n"},
      {"the form without flags", "QUIBRA-OPEN/1" + u32(1) + u32(1) + "a"},
      {"a flag this host does not know", std::string(handoff::kMagic) + u32(2) + u32(0)},
      {"too many URLs", head + u32(1000)},
      {"a length past the limit", head + u32(1) + u32(0x7FFFFFFF)},
      {"bytes after the request", head + u32(1) + u32(1) + "ab"},
      {"more bytes than the limit", head + u32(1) + u32(handoff::kMaxRequestBytes) +
                                        std::string(handoff::kMaxRequestBytes, 'x')},
  };
  for (const Case& c : cases) {
    handoff::RequestReader reader;
    EXPECT_EQ(reader.feed(c.bytes), handoff::RequestReader::State::refused) << c.what;
    EXPECT_FALSE(reader.refusal().empty());
  }
}

TEST(Handoff, AnswersSayOkOrWhy) {
  const auto yes = handoff::encode_answer(ok());
  const auto no = handoff::encode_answer(fail("request too long"));
  ASSERT_TRUE(handoff::decode_answer(yes).has_value());
  EXPECT_TRUE(handoff::decode_answer(yes)->ok());
  ASSERT_TRUE(handoff::decode_answer(no).has_value());
  EXPECT_EQ(handoff::decode_answer(no)->error().message, "request too long");
  EXPECT_FALSE(handoff::decode_answer(no.substr(0, no.size() - 1)).has_value());
}

}  // namespace
}  // namespace quibra::host::deeplink
