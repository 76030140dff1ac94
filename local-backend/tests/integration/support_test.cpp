// POST /api/support as the desktop app sends it: from its own origin, without a key, into the
// mailbox.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "harness.hpp"

using namespace harness;
using nlohmann::json;

namespace {

// The four tests below count this address's mail before and after they post, so what earlier tests
// left there doesn't matter.
const std::string kSupport = "support@quibra.app";

// Sends the app's Origin and no key. If the request gets no answer, the caller receives a default
// Reply, so its own status check fails instead of a null result being read.
Reply send_from_app(const std::string& body) {
  httplib::Client client("127.0.0.1", kHttpPort);
  auto r = client.Post("/api/support", {{"Origin", "app://main"}}, body, "application/json");
  Reply out;
  if (!r) return out;
  out.status = r->status;
  out.body = r->body;
  out.headers = r->headers;
  // With exceptions off, a body that isn't JSON becomes a discarded value, on which contains() is
  // simply false.
  out.json = json::parse(r->body, nullptr, false);
  return out;
}

}  // namespace

TEST(Support, AMessageFromTheAppReachesTheMailboxAsTyped) {
  // A browser asks this before a cross-origin JSON POST and holds the POST back unless origin,
  // method and header are all allowed.
  auto pre = Api().options("/api/support", {{"Origin", "app://main"},
                                            {"Access-Control-Request-Method", "POST"},
                                            {"Access-Control-Request-Headers", "content-type"}});
  EXPECT_EQ(pre.header("Access-Control-Allow-Origin"), "app://main");
  EXPECT_NE(pre.header("Access-Control-Allow-Headers").find("content-type"), std::string::npos);
  EXPECT_NE(pre.header("Access-Control-Allow-Methods").find("POST"), std::string::npos);

  std::string from = unique_email("support-visitor");
  size_t before = mailbox_for(kSupport).size();
  // The outer spaces, angle brackets and line break are there to show up any trimming or missing
  // escaping.
  json body = {
      {"name", "  Ada <Lovelace> "}, {"email", from}, {"message", "Export fails.\n  Twice. "}};
  auto sent = send_from_app(body.dump());
  EXPECT_EQ(sent.status, 200) << sent.body;
  EXPECT_EQ(sent.header("Access-Control-Allow-Origin"), "app://main");

  auto mails = mailbox_for(kSupport);
  // Fatal on a mismatch, because back() on an empty list is undefined.
  ASSERT_EQ(mails.size(), before + 1);
  const auto& mail = mails.back();
  // The subject is plain text and keeps the name raw: one space after "from" plus the name's own
  // two make three.
  EXPECT_EQ(mail["subject"], "Support request from   Ada <Lovelace> ");
  EXPECT_EQ(mail["link"], "mailto:" + from);
  EXPECT_NE(mail["html"].get<std::string>().find("Export fails.\n  Twice. "), std::string::npos);
  EXPECT_NE(mail["html"].get<std::string>().find("Ada &lt;Lovelace&gt;"), std::string::npos);
  // The mailbox page shows mail as HTML, so the raw name must be absent as well as the escaped one
  // present.
  auto page = Api().raw_get("/mailbox", {});
  EXPECT_NE(page.body.find("Ada &lt;Lovelace&gt;"), std::string::npos);
  EXPECT_EQ(page.body.find("<Lovelace>"), std::string::npos);
}

TEST(Support, RefusedMessagesLeaveNoMail) {
  size_t before = mailbox_for(kSupport).size();
  // One bad address, one empty message and one body that isn't JSON. The std::string wrappers give
  // the braced list a single element type.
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

namespace {

// Sends raw bytes and reads the answer until the server closes or `wait` passes.
std::string exchange(const std::string& request, std::chrono::milliseconds wait) {
  // A bare socket, because an HTTP client would send the body along with the headers. A failed
  // connection returns an empty answer, which matches no expected status line.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(kHttpPort);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return "";
  }
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  // The deadline is fixed once, so a server that trickles bytes can't extend it. Polling in 100 ms
  // slices overshoots it by about one slice at most.
  auto until = std::chrono::steady_clock::now() + wait;
  char buf[4096];
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;  // closed
    answer.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer;
}

}  // namespace

TEST(Support, OversizedBodiesAreRefusedFromTheirHeadersBeforeAnyIsSent) {
  size_t before = mailbox_for(kSupport).size();
  struct Case {
    std::string headers;
    // Compared as a prefix: "HTTP/1.1 4" accepts any 4xx for a length too large for a 64-bit
    // integer.
    std::string status_line;
  } cases[] = {
      {"Content-Length: 100000000\r\n", "HTTP/1.1 413"},
      {"Content-Length: 65537\r\n", "HTTP/1.1 413"},
      {"Content-Length: 99999999999999999999999\r\n", "HTTP/1.1 4"},
      {"Transfer-Encoding: chunked\r\n", "HTTP/1.1 411"},
      {"Expect: 100-continue\r\nContent-Length: 100000000\r\n", "HTTP/1.1 413"},
  };
  for (const auto& c : cases) {
    // Only the headers go out: a server that waited for the body would not answer in time,
    // and one that answered would leave the connection open for the rest.
    auto started = std::chrono::steady_clock::now();
    std::string answer = exchange(
        "POST /api/support HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: application/json\r\n" +
            c.headers + "\r\n",
        std::chrono::milliseconds(1500));
    EXPECT_EQ(answer.substr(0, c.status_line.size()), c.status_line) << c.headers << answer;
    // exchange() returns before its wait is over only when the connection ends, so a short time
    // shows that the server closed it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500))
        << "closed after the answer: " << c.headers;
  }
  // Just under the limit is read and judged on its content.
  std::string padded =
      json{{"name", "Ada"}, {"email", "ada@example.com"}, {"message", std::string(5001, 'x')}}
          .dump();
  // JSON allows trailing spaces, so only the size changes: 65535 bytes here is accepted for
  // reading, while 65537 above is refused.
  padded.resize(64 * 1024 - 1, ' ');
  auto judged = send_from_app(padded);
  EXPECT_EQ(judged.status, 400) << judged.body;
  // The message is one character over its own limit, so this text proves that the body was parsed.
  EXPECT_EQ(judged.json.value("error", ""), "message is longer than 5000 characters");
  EXPECT_EQ(mailbox_for(kSupport).size(), before);
}

// Last in this file: it spends this address's allowance for the rest of the run.
TEST(Support, OneAddressIsHeldBackAfterABurstAndToldWhenToComeBack) {
  size_t before = mailbox_for(kSupport).size();
  int taken = 0;
  Reply held;
  for (int i = 0; i < 12; ++i) {
    // A new sender address each time, so the limit can't be keyed on the email field.
    json body = {{"name", "Flood"}, {"email", unique_email("flood")}, {"message", "again"}};
    auto r = send_from_app(body.dump());
    if (r.status == 429) {
      held = r;
      break;
    }
    ASSERT_EQ(r.status, 200) << r.body;
    ++taken;
  }
  ASSERT_EQ(held.status, 429) << "no limit after " << taken << " messages";
  // Only an upper bound, since earlier tests post from the same network address and may have used
  // part of the allowance.
  EXPECT_LE(taken, 10);
  // atoi gives 0 for a missing or non-numeric header, which the next check rejects.
  int retry_after = std::atoi(held.header("Retry-After").c_str());
  EXPECT_GT(retry_after, 0);
  EXPECT_LE(retry_after, 360);
  EXPECT_EQ(held.json.value("error", ""), "too many messages from this address");
  EXPECT_EQ(held.header("Access-Control-Allow-Origin"), "app://main") << "the app can read it";
  EXPECT_EQ(mailbox_for(kSupport).size(), before + static_cast<size_t>(taken));
  // An empty object lacks all three fields, so 429 instead of 400 shows that the limit comes
  // before the content check.
  EXPECT_EQ(send_from_app("{}").status, 429) << "refused messages are held back too";
}
