// Access-token signing and the PKCE check.
#include "tokens/tokens.hpp"

#include <gtest/gtest.h>

using namespace quibra::tokens;

TEST(Base64url, RoundTripsAndRejectsNonCanonicalText) {
  // The samples end on groups of zero, one and two leftover bytes, so each tail length is encoded
  // without padding and read back. The last string passes its length, 3, because building it from
  // a C string would stop at the leading NUL.
  for (const std::string& s : std::vector<std::string>{"", "f", "fo", "foo", "foob", "fooba",
                                                       "foobar", std::string("\0\xff\xfe", 3)}) {
    auto back = base64url_decode(base64url_encode(s));
    ASSERT_TRUE(back) << s;
    EXPECT_EQ(*back, s);
  }
  // The bits of fb ff split into 62, 63 and 60, which are '-', '_' and '8', so both characters
  // that differ from plain base64 appear.
  EXPECT_EQ(base64url_encode("\xfb\xff"), "-_8");
  EXPECT_FALSE(base64url_decode("ab+c"));
  EXPECT_FALSE(base64url_decode("Zm9="));  // padding is not part of base64url here
}

TEST(Pkce, S256MatchesTheRfcExample) {
  // RFC 7636, appendix B.
  const std::string verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
  const std::string challenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";
  // The method name matches in either case. With "plain" the verifier must equal the challenge
  // itself, and an unknown method is refused even with the right verifier.
  struct Case {
    std::string verifier, method;
    bool ok;
  } cases[] = {
      {verifier, "S256", true},   {verifier, "s256", true},   {verifier + "x", "s256", false},
      {challenge, "plain", true}, {verifier, "plain", false}, {verifier, "none", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pkce_matches(c.verifier, challenge, c.method), c.ok) << c.method;
}

TEST(Jwt, VerifiesWhatItSignsAndRefusesTampering) {
  const std::string secret = "s3cret";
  nlohmann::json claims = {{"sub", "u1"}, {"role", "authenticated"}, {"exp", 2000}};
  std::string token = sign_jwt(claims, secret);

  auto ok = verify_jwt(token, secret, 1000);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ((*ok)["sub"], "u1");

  auto dot1 = token.find('.'), dot2 = token.rfind('.');
  nlohmann::json forged = claims;
  forged["sub"] = "someone-else";
  // Keeps the original header and signature around a new payload, so the signature no longer fits
  // what it covers.
  std::string swapped =
      token.substr(0, dot1 + 1) + base64url_encode(forged.dump()) + token.substr(dot2);
  // The middle piece runs from the first dot up to the second, so this is a new header, the old
  // payload and an empty signature. It is expected to fail as malformed, not as a bad signature.
  std::string none_alg =
      base64url_encode(R"({"alg":"none","typ":"JWT"})") + token.substr(dot1, dot2 - dot1) + ".";

  // The first row sets now equal to exp, 2000, and expects expired: a token is already dead in the
  // second its exp names. The check above passes at 1000.
  struct Case {
    std::string token, secret;
    std::int64_t now;
    JwtError error;
  } cases[] = {
      {token, secret, 2000, JwtError::expired},
      {token, "other", 1000, JwtError::bad_signature},
      {swapped, secret, 1000, JwtError::bad_signature},
      {none_alg, secret, 1000, JwtError::malformed},
      {"abc", secret, 1000, JwtError::malformed},
      {token + ".x", secret, 1000, JwtError::malformed},
  };
  for (const auto& c : cases) {
    auto r = verify_jwt(c.token, c.secret, c.now);
    ASSERT_FALSE(r.ok()) << c.token;
    EXPECT_EQ(r.error(), c.error) << c.token;
  }
}
