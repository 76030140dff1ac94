// POST /api/support as the desktop app sends it: from its own origin, without a key, into the
// mailbox.
#include <gtest/gtest.h>

#include "harness.hpp"

using namespace harness;
using nlohmann::json;

namespace {

const std::string kSupport = "support@quibra.app";

Reply send_from_app(const std::string& body) {
  httplib::Client client("127.0.0.1", kHttpPort);
  auto r = client.Post("/api/support", {{"Origin", "app://main"}}, body, "application/json");
  Reply out;
  if (!r) return out;
  out.status = r->status;
  out.body = r->body;
  out.headers = r->headers;
  out.json = json::parse(r->body, nullptr, false);
  return out;
}

}  // namespace

TEST(Support, AMessageFromTheAppReachesTheMailboxAsTyped) {
  auto pre = Api().options("/api/support", {{"Origin", "app://main"},
                                            {"Access-Control-Request-Method", "POST"},
                                            {"Access-Control-Request-Headers", "content-type"}});
  EXPECT_EQ(pre.header("Access-Control-Allow-Origin"), "app://main");
  EXPECT_NE(pre.header("Access-Control-Allow-Headers").find("content-type"), std::string::npos);
  EXPECT_NE(pre.header("Access-Control-Allow-Methods").find("POST"), std::string::npos);

  std::string from = unique_email("support-visitor");
  size_t before = mailbox_for(kSupport).size();
  json body = {
      {"name", "  Ada <Lovelace> "}, {"email", from}, {"message", "Export fails.\n  Twice. "}};
  auto sent = send_from_app(body.dump());
  EXPECT_EQ(sent.status, 200) << sent.body;
  EXPECT_EQ(sent.header("Access-Control-Allow-Origin"), "app://main");

  auto mails = mailbox_for(kSupport);
  ASSERT_EQ(mails.size(), before + 1);
  const auto& mail = mails.back();
  EXPECT_EQ(mail["subject"], "Support request from   Ada <Lovelace> ");
  EXPECT_EQ(mail["link"], "mailto:" + from);
  EXPECT_NE(mail["html"].get<std::string>().find("Export fails.\n  Twice. "), std::string::npos);
  EXPECT_NE(mail["html"].get<std::string>().find("Ada &lt;Lovelace&gt;"), std::string::npos);
  auto page = Api().raw_get("/mailbox", {});
  EXPECT_NE(page.body.find("Ada &lt;Lovelace&gt;"), std::string::npos);
  EXPECT_EQ(page.body.find("<Lovelace>"), std::string::npos);
}

TEST(Support, RefusedMessagesLeaveNoMail) {
  size_t before = mailbox_for(kSupport).size();
  for (const std::string& body :
       {std::string(R"({"name":"Ada","email":"not-an-address","message":"Hi"})"),
        std::string(R"({"name":"Ada","email":"ada@example.com","message":""})"),
        std::string("{")}) {
    auto r = send_from_app(body);
    EXPECT_EQ(r.status, 400) << body;
    EXPECT_TRUE(r.json.contains("error")) << body;
  }
  EXPECT_EQ(mailbox_for(kSupport).size(), before);
}
