// Which support messages are taken, and that nothing a visitor types reaches the mail as markup.
#include "support/support.hpp"

#include <gtest/gtest.h>

using quibra::support::html_of;
using quibra::support::parse_message;

TEST(SupportMessage, TakesTheFormAsTypedAndRefusesWhatItCannotAnswer) {
  struct Case {
    std::string body;
    bool taken;
  } cases[] = {
      {R"({"name":"Ada","email":"ada@example.com","message":"Hello"})", true},
      {R"({"name":"  Ada ","email":"ada@example.com","message":"  line one\nline two  "})", true},
      {R"({"name":"عائشة","email":"aicha@example.ma","message":"مرحبا"})", true},
      {R"({"name":"Ada","email":"ada@example.com"})", false},
      {R"({"name":"Ada","email":"ada@example.com","message":"   \n "})", false},
      {R"({"name":"","email":"ada@example.com","message":"Hello"})", false},
      {R"({"name":"Ada","email":"ada.example.com","message":"Hello"})", false},
      {R"({"name":"Ada","email":"ada@example","message":"Hello"})", false},
      {R"({"name":"Ada","email":"a@b@example.com","message":"Hello"})", false},
      {R"({"name":"Ada","email":"ada @example.com","message":"Hello"})", false},
      {R"({"name":"Ada","email":"ada@example.com","message":42})", false},
      {R"({"name":"Ada\u0007","email":"ada@example.com","message":"Hello"})", false},
      {R"({"name":"Ada\nEvil: header","email":"ada@example.com","message":"Hello"})", false},
      {R"(["Ada","ada@example.com","Hello"])", false},
      {"not json", false},
      {"", false},
      {R"({"name":")" + std::string(201, 'a') + R"(","email":"ada@example.com","message":"Hi"})",
       false},
      {R"({"name":")" + std::string(200, 'a') + R"(","email":"ada@example.com","message":"Hi"})",
       true},
      // 5,000 two-byte characters are 5,000 characters, not 10,000.
      {R"({"name":"Ada","email":"ada@example.com","message":")" +
           [] {
             std::string s;
             for (int i = 0; i < 5000; ++i) s += "é";
             return s;
           }() +
           R"("})",
       true},
      {R"({"name":"Ada","email":"ada@example.com","message":")" + std::string(5001, 'x') + R"("})",
       false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse_message(c.body).ok(), c.taken) << c.body.substr(0, 90);

  auto kept = parse_message(R"({"name":"  Ada ","email":"ada@example.com","message":" hi "})");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->name, "  Ada ");
  EXPECT_EQ(kept->message, " hi ");
}

TEST(SupportMessage, TheMailShowsMarkupAsText) {
  auto m = parse_message(
      R"({"name":"<b>Eve</b>","email":"eve@example.com","message":"<script>alert(1)</script>"})");
  ASSERT_TRUE(m);
  std::string html = html_of(*m);
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
}

TEST(SupportLimiter, ABurstThenOneMessagePerRefillForEachAddress) {
  using quibra::support::Limiter;
  using std::chrono::seconds;
  Limiter limiter({3, seconds(60)});
  auto t0 = Limiter::Clock::time_point{} + std::chrono::hours(1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(limiter.take("192.0.2.1", t0), 0) << i;
  EXPECT_EQ(limiter.take("192.0.2.1", t0), 60) << "the fourth waits a whole refill";
  EXPECT_EQ(limiter.take("192.0.2.1", t0 + seconds(45)), 15);
  EXPECT_EQ(limiter.take("2001:db8::1", t0), 0) << "another address has its own allowance";
  EXPECT_EQ(limiter.take("192.0.2.1", t0 + seconds(60)), 0);
  EXPECT_EQ(limiter.take("192.0.2.1", t0 + seconds(61)), 59);
  // Idle for long, the allowance is back to the burst, never beyond it.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(limiter.take("192.0.2.1", t0 + std::chrono::hours(5)), 0);
  EXPECT_GT(limiter.take("192.0.2.1", t0 + std::chrono::hours(5)), 0);
}

TEST(SupportLimiter, ForgettingAddressesWhenFullNeverFreesOneThatIsSending) {
  using quibra::support::Limiter;
  using std::chrono::seconds;
  Limiter limiter({1, seconds(600)}, 4);
  auto t0 = Limiter::Clock::time_point{} + std::chrono::hours(1);
  EXPECT_EQ(limiter.take("flooder", t0 + seconds(9)), 0);
  for (int i = 0; i < 50; ++i) {
    // Many addresses, one each, each idle less than a refill: the table stays bounded...
    EXPECT_EQ(limiter.take("visitor-" + std::to_string(i), t0 + seconds(i % 8)), 0);
  }
  // ...and the latest sender is still held back.
  EXPECT_GT(limiter.take("visitor-49", t0 + seconds(10)), 0);
}
