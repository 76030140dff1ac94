/*
 * Checks the updater's pure steps with fixed inputs: ordering versions, reading a feed's answer,
 * building the offer for the prompt, expanding endpoints and verifying minisign signatures. No
 * request is sent; status and body are passed straight to read_answer, along with the running
 * version and the target keys to look for. An offer that comes back can then go through
 * offer_json. On the signing side, key and signature texts are parsed first and verify takes the
 * parsed results. Most tests loop over a table and stream the row's name or text, so a failure
 * tells which input caused it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "facilities/updater/manifest.hpp"
#include "facilities/updater/minisign.hpp"
#include "facilities/updater/version.hpp"

namespace updater = quibra::host::updater;
namespace minisign = quibra::host::updater::minisign;

namespace {

// Binary mode keeps the bytes exactly as signed, since newline translation would break
// verification. A file that can't be opened yields an empty string rather than an error, so a
// wrong fixture path shows up later as a parse failure.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(QUIBRA_MINISIGN_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A text that doesn't parse marks the test failed but still returns a default Version, so the
// remaining rows of a table run.
updater::Version version(const char* text) {
  auto parsed = updater::parse_version(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(updater::Version{});
}

// Order is preference: the app key is tried before the plain one. Passing fixed keys keeps the
// manifest tests independent of the system they run on.
const std::vector<std::string> kMacTargets = {"darwin-aarch64-app", "darwin-aarch64"};

}  // namespace

// Numeric parts compare as numbers, so 0.1.10 is above 0.1.2. Build metadata counts too, unlike in
// Semantic Versioning precedence: 0.1.2 < 0.1.2+build.5 < 0.1.2+build.10. Hence a rebuild of the
// same release is offered, while going from a build back to the plain version is not.
TEST(Version, OffersOnlyStrictlyNewerReleases) {
  struct Case {
    const char* running;
    const char* feed;
    bool is_newer;
  } cases[] = {
      {"0.1.2", "0.1.2", false},
      {"0.1.2", "0.1.3", true},
      {"0.1.2", "v0.2.0", true},
      {"0.1.2", "vv1.0.0", true},
      {"0.1.2", "0.1.2-beta", false},
      {"0.1.2-beta", "0.1.2", true},
      {"0.1.2", "0.1.1", false},
      {"0.1.2", "0.1.10", true},
      {"1.0.0-alpha", "1.0.0-alpha.1", true},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", true},
      {"1.0.0-beta.2", "1.0.0-beta.11", true},
      {"1.0.0-beta.11", "1.0.0-rc.1", true},
      {"0.1.2", "0.1.2+build.5", true},
      {"0.1.2+build.5", "0.1.2+build.10", true},
      {"0.1.2+build.10", "0.1.2+build.5", false},
      {"0.1.2+build.5", "0.1.2", false},
      {"0.1.2+build.5", "0.1.3-rc.1", true},
      {"0.9.9", "0.10.0", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(version(c.running) < version(c.feed), c.is_newer) << c.running << " -> " << c.feed;
}

// Surrounding spaces, empty identifiers and leading zeros are refused, as is a major number of
// twenty nines, which exceeds 64 bits.
TEST(Version, RefusesWhatIsNotASemanticVersion) {
  for (const char* text :
       {"", "v", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.3+", "1.2.3-a..b",
        "1.2.3-é", " 1.2.3", "1.2.3 ", "x1.2.3", "1.2.-3", "99999999999999999999.0.0"})
    EXPECT_FALSE(updater::parse_version(text)) << text;
  // The leading v is accepted on input but dropped from text().
  EXPECT_EQ(version("v1.2.3-rc.1+exp.sha.5114f85").text(), "1.2.3-rc.1+exp.sha.5114f85");
  // Leading zeros are refused in the pre-release part (1.2.3-01) but allowed in build metadata,
  // which keeps them as text.
  EXPECT_EQ(version("1.0.0+001").build, std::vector<std::string>{"001"});
}

// There are three outcomes: an error, a success without an offer (204, or a version that isn't
// newer), and a success with an offer. The body is validated before the version can end the
// matter: 0.1.0 is older than 0.1.2, yet its 30 February date still gives an error.
TEST(Manifest, AnswersAreReadByStatusVersionAndTarget) {
  const auto current = version("0.1.2");
  // The plain key stands first here, so picking the app URL proves that the order of kMacTargets
  // decides, not the order in the JSON. The same valid body under status 500 must still be an
  // error.
  const std::string both =
      R"({"version":"0.1.3","notes":"Faster start","pub_date":"2026-03-01T12:00:00Z",
    "platforms":{"darwin-aarch64":{"url":"https://x/plain.tar.gz","signature":"s2"},
                 "darwin-aarch64-app":{"url":"https://x/app.tar.gz","signature":"s1"}}})";
  struct Case {
    const char* name;
    long status;
    std::string body;
    bool is_error;
    const char* url;  // of the offer; null when none
  } cases[] = {
      {"no content", 204, "", false, nullptr},
      {"server error", 500, both, true, nullptr},
      {"not found", 404, "", true, nullptr},
      {"both keys: the app key first", 200, both, false, "https://x/app.tar.gz"},
      {"only darwin-x86_64", 200,
       R"({"version":"0.2.0","platforms":{"darwin-x86_64":{"url":"u","signature":"s"}}})", true,
       nullptr},
      {"top-level url and signature", 200,
       R"({"version":"v0.2.0","url":"https://x/one","signature":"s"})", false, "https://x/one"},
      {"the same version", 200, R"({"version":"0.1.2","url":"u","signature":"s"})", false, nullptr},
      {"an older pre-release", 200, R"({"version":"0.1.2-beta","url":"u","signature":"s"})", false,
       nullptr},
      {"bad pub_date", 200,
       R"({"version":"0.2.0","pub_date":"1 March 2026","url":"u","signature":"s"})", true, nullptr},
      {"pub_date of an older release is still checked", 200,
       R"({"version":"0.1.0","pub_date":"2026-02-30T00:00:00Z","url":"u","signature":"s"})", true,
       nullptr},
      {"neither platforms nor url", 200, R"({"version":"0.2.0"})", true, nullptr},
      {"url without signature", 200, R"({"version":"0.2.0","url":"u"})", true, nullptr},
      {"entry without signature", 200,
       R"({"version":"0.2.0","platforms":{"darwin-aarch64":{"url":"u"}}})", true, nullptr},
      {"version not semantic", 200, R"({"version":"latest","url":"u","signature":"s"})", true,
       nullptr},
      {"notes of another type", 200, R"({"version":"0.2.0","notes":3,"url":"u","signature":"s"})",
       true, nullptr},
      {"not JSON", 200, "<html>", true, nullptr},
      {"an array", 200, "[]", true, nullptr},
  };
  for (const auto& c : cases) {
    auto answer = updater::read_answer(c.status, c.body, current, kMacTargets);
    // Fatal, because the lines below dereference answer, which holds a value only on success.
    ASSERT_EQ(!answer.ok(), c.is_error) << c.name;
    if (c.is_error) continue;
    // Also fatal: the URL check reaches into the inner optional, which must be filled by then.
    ASSERT_EQ(answer->has_value(), c.url != nullptr) << c.name;
    if (c.url) EXPECT_EQ((*answer)->asset.url, c.url) << c.name;
  }
}

// The message has to list the keys in the order tried, so that a feed's publisher can see which
// entry is absent.
TEST(Manifest, MissingTargetNamesTheKeysTried) {
  auto answer = updater::read_answer(
      200, R"({"version":"0.2.0","platforms":{"darwin-x86_64":{"url":"u","signature":"s"}}})",
      version("0.1.2"), kMacTargets);
  ASSERT_FALSE(answer);
  EXPECT_NE(answer.error().message.find("darwin-aarch64-app, darwin-aarch64"), std::string::npos);
  EXPECT_NE(answer.error().message.find("platforms"), std::string::npos);
}

TEST(Manifest, OfferCarriesWhatThePromptShows) {
  auto answer = updater::read_answer(
      200,
      R"({"version":"v0.2.0","notes":"Line one\nLine two","pub_date":"2026-03-01T12:00:00.5+01:00","url":"u","signature":"s"})",
      version("0.1.2"), kMacTargets);
  // Two layers are checked before the double dereference: the result may be an error, and a
  // success may hold no offer.
  ASSERT_TRUE(answer && *answer);
  const auto offer = updater::offer_json(**answer, 7);
  EXPECT_EQ(offer["rid"], 7);
  EXPECT_EQ(offer["currentVersion"], "0.1.2");
  EXPECT_EQ(offer["version"], "0.2.0");
  EXPECT_EQ(offer["date"], "2026-03-01T12:00:00.5+01:00");
  EXPECT_EQ(offer["body"], "Line one\nLine two");
  // rawJson keeps the feed's own spelling, v0.2.0, while the version field above is the normalised
  // 0.2.0.
  EXPECT_EQ(offer["rawJson"]["version"], "v0.2.0");
}

// Lowercase t and z and a leap second of 60 are accepted, and days are checked against the
// calendar: 29 February passes in 2024 but not in 2025. The year must be four digits, so a sign as
// in +026 is refused.
TEST(Manifest, Rfc3339DateTimes) {
  for (const char* good : {"2026-03-01T12:00:00Z", "2026-03-01t12:00:00z", "2024-02-29T23:59:60Z",
                           "2026-03-01T12:00:00.123456-05:30", "2026-12-31T00:00:00+14:00"})
    EXPECT_TRUE(updater::is_rfc3339(good)) << good;
  for (const char* bad :
       {"", "2026-03-01", "2026-03-01T12:00:00", "2025-02-29T00:00:00Z", "2026-13-01T00:00:00Z",
        "2026-03-01 12:00:00Z", "2026-03-01T24:00:00Z", "2026-03-01T12:00:00.Z",
        "2026-03-01T12:00:00+0100", "2026-03-01T12:00:00Zjunk", "+026-03-01T12:00:00Z"})
    EXPECT_FALSE(updater::is_rfc3339(bad)) << bad;
}

TEST(Target, KeysOfTheRunningSystemAndEndpointPlaceholders) {
  const updater::Target target{"linux", "x86_64"};
  EXPECT_EQ(updater::target_keys(target),
            (std::vector<std::string>{"linux-x86_64-app", "linux-x86_64"}));
  // Reads the real system, so this expectation holds only on Linux; the others use the target
  // built above.
  EXPECT_EQ(updater::running_target().os, "linux");
  // Placeholders are replaced in percent-encoded form too: %7B and %7D are the braces, and
  // bundle_type becomes app.
  EXPECT_EQ(updater::expand_endpoint("https://h/{{target}}/{{arch}}/{{current_version}}/"
                                     "%7B%7Bbundle_type%7D%7D/latest.json",
                                     "0.1.2", target),
            "https://h/linux/x86_64/0.1.2/app/latest.json");
  EXPECT_EQ(updater::expand_endpoint("https://h/latest.json", "0.1.2", target),
            "https://h/latest.json");
}

TEST(Minisign, SignaturesVerifyOnlyWithTheirKeyDataAndComment) {
  const std::string data = fixture("package.bin");
  const std::string prehashed = fixture("package.ED.minisig");
  const std::string legacy = fixture("package.Ed.minisig");
  // Swaps one character at a zero-based line and column. Writing A or B always changes the text
  // yet stays valid base64, so the result still parses. The line must exist: a failed find returns
  // npos, and adding 1 wraps start to 0.
  const auto altered = [](std::string text, std::size_t line, std::size_t at) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < line; ++i) start = text.find('\n', start) + 1;
    text[start + at] = text[start + at] == 'A' ? 'B' : 'A';
    return text;
  };
  std::string other_data = data;
  // Flips one bit and keeps the length, so only the content differs.
  other_data[3] ^= 1;
  struct Case {
    const char* name;
    std::string key;
    std::string signature;
    std::string data;
    bool verifies;
  } cases[] = {
      {"valid ED (prehashed)", fixture("test.pub"), prehashed, data, true},
      {"valid Ed (legacy)", fixture("test.pub"), legacy, data, true},
      {"one altered byte of the data", fixture("test.pub"), prehashed, other_data, false},
      {"one altered byte, legacy", fixture("test.pub"), legacy, other_data, false},
      {"altered trusted comment", fixture("test.pub"), altered(prehashed, 2, 20), data, false},
      {"altered signature", fixture("test.pub"), altered(prehashed, 1, 30), data, false},
      {"wrong key", fixture("other.pub"), prehashed, data, false},
  };
  for (const auto& c : cases) {
    auto key = minisign::parse_public_key(c.key);
    auto signature = minisign::parse_signature(c.signature);
    // Parsing must succeed even in rows that expect a refusal, which shows that the refusal comes
    // from verify.
    ASSERT_TRUE(key && signature) << c.name;
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(c.data.data()), c.data.size());
    EXPECT_EQ(minisign::verify(*key, *signature, bytes).ok(), c.verifies) << c.name;
  }
}

// Each parser refuses the other's file, so a swapped key and signature are caught before
// verification. Base64 may end in a newline, but nothing may follow the padding.
TEST(Minisign, MalformedTextsAreRefused) {
  EXPECT_FALSE(minisign::decode_base64("not base64!"));
  EXPECT_FALSE(minisign::decode_base64("QUJD=x"));
  EXPECT_EQ(*minisign::decode_base64("QUJD\n"), "ABC");
  for (const std::string signature :
       {std::string(), std::string("untrusted comment: x\n"), fixture("test.pub"),
        fixture("package.ED.minisig").substr(0, 60)})
    EXPECT_FALSE(minisign::parse_signature(signature)) << signature;
  EXPECT_FALSE(minisign::parse_public_key(fixture("package.ED.minisig")));
  // Well-formed base64, but it holds just two bytes, too few for a key.
  EXPECT_FALSE(minisign::parse_public_key("untrusted comment: x\nRWQ="));
  // The settings hold the key file in base64, as the feed holds the signature.
  auto key_file = minisign::decode_base64(
      "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgREZEN0VBNjkzM0MxMUQzMwpSV1F6SGNFem"
      "FlclgzLzVtOXNBSGQ0VWZ1MERJNlZtdU5yU0ZCU1NxZjRDUlR1UTB3S3plNHV1MAo=");
  // Only the outer base64 layer is gone at this point; parse_public_key takes the file's text and
  // decodes the key line itself.
  ASSERT_TRUE(key_file);
  EXPECT_TRUE(minisign::parse_public_key(*key_file));
}
