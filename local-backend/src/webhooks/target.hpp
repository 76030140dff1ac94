#pragma once
// Where a report may go. The user picks the address, so without these checks any user could
// make the server call its own loopback, the private network or a cloud metadata address.
// The name is resolved once, every address it gives is checked, and the transfer is then tied
// to exactly those addresses, so a second lookup cannot lead somewhere else.
#include <sys/socket.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace quibra::webhooks {

// Public unicast only: refuses loopback, private ranges, carrier-grade NAT, link-local (the
// metadata address 169.254.169.254 among them), multicast, unspecified, reserved and
// documentation ranges, IPv6 unique-local, link-local and site-local, and IPv4 addresses
// written inside IPv6 (mapped, translated, compatible, NAT64, 6to4) when the IPv4 one is.
// `allow_loopback` (development only) lets 127.0.0.0/8 and ::1 through.
bool is_allowed_address(const sockaddr* address, bool allow_loopback);

struct Target {
  std::string host;  // as the URL gives it, without IPv6 brackets
  int port = 443;
  std::vector<std::string> addresses;  // numeric, each checked
  // "host:port:addr,addr" for libcurl's resolve list; IPv6 addresses in brackets.
  std::string resolve_entry() const;
};

// Why a report did not go out: a stable code the views translate ("not_public"), what it is
// about ("10.0.0.1"), and the text for the server's log.
struct Refusal {
  std::string reason;
  std::string detail;
  std::string text;
};

// Parses an https URL, resolves its host once and checks every address. The refusal's text is
// recorded for the report, e.g. "refused: 10.0.0.1 is not a public address".
Result<Target, Refusal> resolve_target(std::string_view url, bool allow_loopback);

}  // namespace quibra::webhooks
