// Where a sign-in may send the browser back to, and CORS origins.
#include "auth/redirects.hpp"

#include <gtest/gtest.h>

#include "http/http.hpp"

using quibra::auth::is_allowed_redirect;
using quibra::auth::with_query;

TEST(Redirects, AllowListHoldsAgainstLookalikes) {
  struct Case {
    std::string url;
    bool allowed;
  } cases[] = {
      {"quibra://auth/callback", true},
      {"quibra://auth/callback?x=1", true},
      {"http://127.0.0.1:3000/auth/callback", true},
      {"http://localhost:5173/", true},
      {"http://localhost/", true},
      {"http://127.0.0.1:8080", true},
      {"app://main/en/sign-in/", true},
      {"https://evil.example/", false},
      {"http://127.0.0.1.evil.example/", false},
      {"http://localhost.evil.example/", false},
      {"http://127.0.0.1:3000@evil.example/", false},
      {"http://localhost:/x", false},
      {"quibra://auth/callbackevil", false},
      {"quibra://other/callback", false},
      {"app://mainevil/", false},
      {"http://127.0.0.1:3000\\@evil.example/", false},
      {"http://127.0.0.1:3000/ x", false},
      {"", false},
      {"javascript:alert(1)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_allowed_redirect(c.url), c.allowed) << c.url;
}

TEST(Redirects, QueryGoesBeforeTheFragment) {
  EXPECT_EQ(with_query("quibra://auth/callback", "code=1"), "quibra://auth/callback?code=1");
  EXPECT_EQ(with_query("http://localhost:3000/cb?a=1#f", "code=1"),
            "http://localhost:3000/cb?a=1&code=1#f");
}

TEST(Cors, OriginsOfTheHostAndLoopbackPagesOnly) {
  struct Case {
    std::string origin;
    bool allowed;
  } cases[] = {
      {"app://main", true},
      {"http://127.0.0.1:3000", true},
      {"http://localhost:4173", true},
      {"http://localhost", true},
      {"https://localhost:3000", false},
      {"http://localhost.evil.example", false},
      {"http://127.0.0.1:3000.evil.example", false},
      {"app://main.evil", false},
      {"null", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(quibra::http::is_allowed_origin(c.origin), c.allowed) << c.origin;
}
