/*
 * Turns a user-given URL into a host, port and list of numeric addresses that a transfer may
 * connect to, or a refusal saying why not. The URL is parsed with libcurl, the host is looked up
 * once, and each address found is judged from its raw bytes, not its text. IPv6 forms that carry
 * an IPv4 address are unwrapped and judged by the same IPv4 table, so that table decides for both
 * families. Nothing here keeps state between calls.
 */
#include "webhooks/target.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace quibra::webhooks {
namespace {

struct Range {
  // In host byte order, as v4 builds it, with the first octet in the top bits.
  std::uint32_t base;
  int bits;
};

constexpr std::uint32_t v4(int a, int b, int c, int d) {
  return (std::uint32_t(a) << 24) | (std::uint32_t(b) << 16) | (std::uint32_t(c) << 8) |
         std::uint32_t(d);
}

// Every IPv4 block that is not public unicast (IANA special-purpose registry).
constexpr Range kNotPublicV4[] = {
    {v4(0, 0, 0, 0), 8},      {v4(10, 0, 0, 0), 8},      {v4(100, 64, 0, 0), 10},
    {v4(169, 254, 0, 0), 16}, {v4(172, 16, 0, 0), 12},   {v4(192, 0, 0, 0), 24},
    {v4(192, 0, 2, 0), 24},   {v4(192, 88, 99, 0), 24},  {v4(192, 168, 0, 0), 16},
    {v4(198, 18, 0, 0), 15},  {v4(198, 51, 100, 0), 24}, {v4(203, 0, 113, 0), 24},
    {v4(224, 0, 0, 0), 4},    {v4(240, 0, 0, 0), 4},
};

bool in(std::uint32_t address, Range r) {
  std::uint32_t mask = r.bits == 0 ? 0 : ~std::uint32_t(0) << (32 - r.bits);
  return (address & mask) == (r.base & mask);
}

bool allowed_v4(std::uint32_t address, bool allow_loopback) {
  if (in(address, {v4(127, 0, 0, 0), 8})) return allow_loopback;
  for (Range r : kNotPublicV4)
    if (in(address, r)) return false;
  return true;
}

// Reads four bytes in network order. Each is widened before the shift, since a byte of 128 or more
// shifted by 24 would overflow int.
std::uint32_t v4_at(const unsigned char* bytes) {
  return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
         (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
}

bool all_zero(const unsigned char* bytes, int count) {
  for (int i = 0; i < count; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

bool allowed_v6(const unsigned char* a, bool allow_loopback) {
  // ::/96 holds the unspecified and loopback addresses and the old IPv4-compatible form.
  if (all_zero(a, 12)) {
    bool is_loopback = all_zero(a + 12, 3) && a[15] == 1;
    return is_loopback && allow_loopback;
  }
  // IPv4-mapped ::ffff:0:0/96 and IPv4-translated ::ffff:0:0:0/96 reach the IPv4 address.
  if (all_zero(a, 10) && a[10] == 0xff && a[11] == 0xff)
    return allowed_v4(v4_at(a + 12), allow_loopback);
  if (all_zero(a, 8) && a[8] == 0xff && a[9] == 0xff && a[10] == 0 && a[11] == 0)
    return allowed_v4(v4_at(a + 12), allow_loopback);
  // NAT64: the well-known prefix reaches the IPv4 address; the local-use one is private.
  static constexpr unsigned char nat64[12] = {0, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0};
  // 64:ff9b::a00:1 ends in the bytes 10, 0, 0, 1, so it is refused as 10.0.0.1.
  if (std::memcmp(a, nat64, 12) == 0) return allowed_v4(v4_at(a + 12), allow_loopback);
  if (a[0] == 0 && a[1] == 0x64 && a[2] == 0xff && a[3] == 0x9b) return false;
  // Only global unicast 2000::/3 is public; that leaves out unique-local fc00::/7,
  // link-local fe80::/10, site-local fec0::/10, multicast ff00::/8 and the rest.
  if ((a[0] & 0xe0) != 0x20) return false;
  // 6to4 carries an IPv4 address in its prefix.
  if (a[0] == 0x20 && a[1] == 0x02) return allowed_v4(v4_at(a + 2), false);
  // 2001::/23 (protocol assignments, Teredo, benchmarking, ORCHID), 2001:db8::/32 and
  // 3fff::/20 (documentation).
  if (a[0] == 0x20 && a[1] == 0x01 && a[2] < 0x02) return false;
  if (a[0] == 0x20 && a[1] == 0x01 && a[2] == 0x0d && a[3] == 0xb8) return false;
  // A /20 ends in the middle of the third byte: 3fff:fff:: has 0x0f there and is refused,
  // 3fff:1000:: has 0x10 and is not.
  if (a[0] == 0x3f && a[1] == 0xff && a[2] < 0x10) return false;
  return true;
}

// Gives an empty string for a family other than IPv4 or IPv6, which resolve_target treats as a
// refusal.
std::string numeric(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  else if (address->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
              sizeof text);
  return text;
}

// A part the URL lacks comes back empty. libcurl allocates the text, so it is copied and then
// released with curl_free.
std::string url_part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text) return {};
  std::string out = text;
  curl_free(text);
  return out;
}

}  // namespace

bool is_allowed_address(const sockaddr* address, bool allow_loopback) {
  if (address->sa_family == AF_INET) {
    // The socket structure holds the address in network order, while the ranges are compared in
    // host order.
    return allowed_v4(ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr),
                      allow_loopback);
  }
  if (address->sa_family == AF_INET6) {
    return allowed_v6(reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr.s6_addr,
                      allow_loopback);
  }
  return false;
}

std::string Target::resolve_entry() const {
  // A colon separates the fields of the entry, so an IPv6 address needs brackets; this also
  // restores those resolve_target took off the host.
  auto bracketed = [](const std::string& a) {
    return a.find(':') != std::string::npos ? "[" + a + "]" : a;
  };
  std::string entry = bracketed(host) + ":" + std::to_string(port) + ":";
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (i) entry += ',';
    entry += bracketed(addresses[i]);
  }
  return entry;
}

Result<Target, Refusal> resolve_target(std::string_view url, bool allow_loopback) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
  if (!parsed ||
      curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
    return fail(Refusal{"invalid_address", "", "not a valid address"});
  if (url_part(parsed.get(), CURLUPART_SCHEME) != "https")
    return fail(Refusal{"not_https", "", "not an https address"});
  Target target;
  target.host = url_part(parsed.get(), CURLUPART_HOST);
  if (target.host.size() >= 2 && target.host.front() == '[' && target.host.back() == ']')
    target.host = target.host.substr(1, target.host.size() - 2);
  if (target.host.empty()) return fail(Refusal{"invalid_address", "", "not a valid address"});
  std::string port = url_part(parsed.get(), CURLUPART_PORT);
  // With no port in the URL, Target's default of 443 stays.
  if (!port.empty()) target.port = std::stoi(port);

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type, getaddrinfo may list the same address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(target.host.c_str(), nullptr, &hints, &found) != 0 || !found)
    return fail(Refusal{"unresolved", target.host, "could not resolve " + target.host});
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owned(found, &freeaddrinfo);
  // One inside address is enough to refuse: the connection could pick any of them.
  for (const addrinfo* a = found; a; a = a->ai_next) {
    std::string text = numeric(a->ai_addr);
    if (text.empty() || !is_allowed_address(a->ai_addr, allow_loopback)) {
      const std::string shown = text.empty() ? target.host : text;
      return fail(Refusal{"not_public", shown, "refused: " + shown + " is not a public address"});
    }
    // Keeps the resolver's order and drops repeats.
    bool seen = false;
    for (const auto& known : target.addresses) seen = seen || known == text;
    if (!seen) target.addresses.push_back(text);
  }
  return target;
}

}  // namespace quibra::webhooks
