// Which webhook addresses the server will connect to: a table of every inside form that must be
// refused, spelled the ways a URL can spell it, beside public ones that must pass.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include "webhooks/target.hpp"

namespace {

using quibra::webhooks::resolve_target;

TEST(WebhookTarget, RefusesEveryAddressThatIsNotPublicUnicast) {
  const char* refused[] = {
      // loopback, in the spellings URL parsers and resolvers accept
      "https://127.0.0.1/h",
      "https://127.0.0.1:8443/h",
      "https://2130706433/h",
      "https://127.1/h",
      "https://0x7f.1/h",
      "https://0177.0.0.1/h",
      "https://0x7f000001/h",
      "https://127.255.255.254/h",
      "https://localhost/h",
      "https://localhost:9/h",
      "https://[::1]/h",
      "https://[0:0:0:0:0:0:0:1]/h",
      // unspecified, private, carrier-grade NAT, link-local and the metadata address
      "https://0.0.0.0/h",
      "https://0/h",
      "https://10.1.2.3/h",
      "https://172.16.0.1/h",
      "https://172.31.255.255/h",
      "https://192.168.1.1/h",
      "https://100.64.0.1/h",
      "https://100.127.255.255/h",
      "https://169.254.169.254/latest/meta-data/",
      "https://2852039166/h",
      "https://0xa9.0xfe.0xa9.0xfe/h",
      // multicast, reserved, broadcast, documentation, benchmarking
      "https://224.0.0.1/h",
      "https://239.255.255.250/h",
      "https://240.0.0.1/h",
      "https://255.255.255.255/h",
      "https://192.0.2.10/h",
      "https://198.18.0.1/h",
      // IPv6: unspecified, unique-local, link-local, site-local, multicast, documentation
      "https://[::]/h",
      "https://[fc00::1]/h",
      "https://[fd12:3456::1]/h",
      "https://[fe80::1]/h",
      "https://[fec0::1]/h",
      "https://[ff02::1]/h",
      "https://[2001:db8::1]/h",
      // IPv4 inside IPv6: mapped, translated, compatible, NAT64, 6to4, Teredo
      "https://[::ffff:127.0.0.1]/h",
      "https://[::ffff:7f00:1]/h",
      "https://[::ffff:169.254.169.254]/h",
      "https://[::ffff:10.0.0.1]/h",
      "https://[::ffff:0:127.0.0.1]/h",
      "https://[::ffff:0:a00:1]/h",
      "https://[::127.0.0.1]/h",
      "https://[::8.8.8.8]/h",
      "https://[64:ff9b::7f00:1]/h",
      "https://[64:ff9b::a9fe:a9fe]/h",
      "https://[64:ff9b:1::808:808]/h",
      "https://[2002:7f00:1::1]/h",
      "https://[2002:a9fe:a9fe::1]/h",
      "https://[2001:0:4136:e378::1]/h",
  };
  for (const char* url : refused) {
    auto target = resolve_target(url, false);
    EXPECT_FALSE(target.ok()) << url;
    if (!target.ok()) {
      EXPECT_TRUE(target.error().text.starts_with("refused: "))
          << url << ": " << target.error().text;
      EXPECT_EQ(target.error().reason, "not_public") << url;
    }
  }
}

TEST(WebhookTarget, AcceptsPublicAddressesAndPinsExactlyThoseChecked) {
  struct Case {
    const char* url;
    const char* resolve_entry;
  } cases[] = {
      {"https://93.184.216.34/h", "93.184.216.34:443:93.184.216.34"},
      {"https://8.8.8.8:8443/h?x=1", "8.8.8.8:8443:8.8.8.8"},
      {"https://134744072/h", "8.8.8.8:443:8.8.8.8"},            // 8.8.8.8 as one number
      {"https://100.128.0.1/h", "100.128.0.1:443:100.128.0.1"},  // just past carrier-grade NAT
      {"https://172.32.0.1/h", "172.32.0.1:443:172.32.0.1"},     // just past 172.16/12
      {"https://[2606:4700:4700::1111]/h", "[2606:4700:4700::1111]:443:[2606:4700:4700::1111]"},
      {"https://[::ffff:8.8.8.8]/h", "[::ffff:8.8.8.8]:443:[::ffff:8.8.8.8]"},
      {"https://[64:ff9b::808:808]/h", "[64:ff9b::808:808]:443:[64:ff9b::808:808]"},
      {"https://[2002:808:808::1]/h", "[2002:808:808::1]:443:[2002:808:808::1]"},
  };
  for (const auto& c : cases) {
    auto target = resolve_target(c.url, false);
    ASSERT_TRUE(target.ok()) << c.url << ": " << target.error().text;
    EXPECT_EQ(target->resolve_entry(), c.resolve_entry) << c.url;
    EXPECT_EQ(target->addresses.size(), 1u) << c.url;
  }
}

TEST(WebhookTarget, LoopbackOnlyWithTheDevelopmentSettingAndNothingElseInside) {
  // Each URL is tried under both settings, so the flag alone makes the difference. The IPv4-mapped
  // form follows the loopback address inside it.
  for (const char* url : {"https://127.0.0.1:9/h", "https://127.1/h", "https://[::1]/h",
                          "https://localhost/h", "https://[::ffff:127.0.0.1]/h"}) {
    EXPECT_TRUE(resolve_target(url, true).ok()) << url;
    EXPECT_FALSE(resolve_target(url, false).ok()) << url;
  }
  // The flag opens loopback, not the rest of the inside: private, metadata, link-local and
  // unspecified addresses stay refused with it on.
  for (const char* url : {"https://10.0.0.1/h", "https://169.254.169.254/h", "https://[fe80::1]/h",
                          "https://0.0.0.0/h"}) {
    EXPECT_FALSE(resolve_target(url, true).ok()) << url;
  }
}

TEST(WebhookTarget, OnlyWellFormedHttpsAddresses) {
  struct Case {
    const char* url;
    const char* reason;
  } cases[] = {
      {"http://8.8.8.8/h", "not_https"},
      {"ftp://8.8.8.8/h", "not_https"},
      {"file:///etc/passwd", "not_https"},
      {"gopher://8.8.8.8/", "not_https"},
      {"https://", "invalid_address"},
      {"not a url", "invalid_address"},
      {"", "invalid_address"},
      {"https://no-such-host.invalid/h", "unresolved"},
  };
  for (const auto& c : cases) {
    auto target = resolve_target(c.url, true);
    ASSERT_FALSE(target.ok()) << c.url;
    EXPECT_EQ(target.error().reason, c.reason) << c.url << ": " << target.error().text;
  }
}

}  // namespace
