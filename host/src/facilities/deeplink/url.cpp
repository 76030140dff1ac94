/*
 * Parses the text of a URL and writes it back in one regular form, or gives nothing at the first
 * part that does not parse. The text is cleaned and its scheme checked, then the fragment and
 * query are cut off the end, and what remains is read as an authority with a path, an absolute
 * path, or opaque text. Each part is percent-encoded with its own set while it is cut out, so the
 * end of the function only joins finished pieces. No state is kept between calls.
 */
#include "facilities/deeplink/url.hpp"

#include <arpa/inet.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <vector>

#include "core/text.hpp"

namespace quibra::host::deeplink {
namespace {

// The sets grow from c0 to userinfo, except that fragment and query differ both ways: the fragment
// escapes a backtick and the query escapes '#'.
enum class Set { c0, fragment, query, path, userinfo };

// Controls, DEL and bytes above it are in every set, so a two-byte "é" becomes %C3%A9. '%' is in
// none, so an escape already in the text, such as %20, is kept and not turned into %2520.
bool in_set(unsigned char c, Set set) {
  if (c < 0x20 || c > 0x7E) return true;
  const auto has = [c](std::string_view chars) {
    return chars.find(static_cast<char>(c)) != chars.npos;
  };
  switch (set) {
    case Set::c0:
      return false;
    case Set::fragment:
      return has(" \"<>`");
    case Set::query:
      return has(" \"#<>");
    case Set::path:
      return has(" \"#<>?^`{}");
    case Set::userinfo:
      return has(" \"#<>?^`{}/:;=@[\\]|");
  }
  return false;
}

std::string encode(std::string_view text, Set set) {
  return escape_bytes(
      text, [set](unsigned char c) { return in_set(c, set); }, "%%%02X");
}

// A dot may also arrive escaped, in either letter case, and must count the same or it would slip
// past the resolving below.
bool is_single_dot(std::string_view segment) {
  return segment == "." || lower_ascii(segment) == "%2e";
}

bool is_double_dot(std::string_view segment) {
  const std::string s = lower_ascii(segment);
  return s == ".." || s == ".%2e" || s == "%2e." || s == "%2e%2e";
}

// Path segments with "." and ".." resolved.
std::vector<std::string> parse_path(std::string_view path) {
  // "a/../b/." gives "b" and an empty segment, which the caller writes as "/b/". A ".." with
  // nothing before it is ignored, so a path cannot climb above its root.
  std::vector<std::string> segments;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    // Without a further slash the length is huge, and substr cuts it to the end of the text.
    const std::string_view segment = path.substr(start, slash - start);
    const bool last = slash == std::string_view::npos;
    if (is_double_dot(segment)) {
      if (!segments.empty()) segments.pop_back();
      // A dot segment at the end leaves an empty segment, which keeps the closing slash: "a/.."
      // becomes "/".
      if (last) segments.emplace_back();
    } else if (is_single_dot(segment)) {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(encode(segment, Set::path));
    }
    if (last) break;
    start = slash + 1;
  }
  return segments;
}

// An empty host comes back as an empty string, not as a failure; the caller decides where that is
// allowed.
std::optional<std::string> parse_host(std::string_view host) {
  if (host.starts_with('[')) {
    if (!host.ends_with(']')) return std::nullopt;
    const std::string inside(host.substr(1, host.size() - 2));
    std::array<unsigned char, 16> address{};
    // Parsing and printing again gives one spelling per address: [0:0:0:0:0:0:0:1] becomes [::1].
    if (inet_pton(AF_INET6, inside.c_str(), address.data()) != 1) return std::nullopt;
    char text[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, address.data(), text, sizeof text);
    return std::string("[").append(text).append("]");
  }
  // The length is given because the list starts with a NUL, where a plain literal would end at
  // once.
  static constexpr std::string_view forbidden{"\0\t\n\r #/:<>?@[\\]^|", 17};
  if (host.find_first_of(forbidden) != std::string_view::npos) return std::nullopt;
  return encode(host, Set::c0);
}

}  // namespace

std::optional<std::string> serialise_url(std::string_view text) {
  // Leading and trailing controls and spaces go, tabs and line breaks anywhere.
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string input;
  for (const char c : text)
    if (c != '\t' && c != '\n' && c != '\r') input += c;
  // Invalid UTF-8 is read as the replacement character, as a browser reads it.
  gchar* valid = g_utf8_make_valid(input.data(), static_cast<gssize>(input.size()));
  input = valid;
  // GLib allocated this buffer for the caller, and input already holds its own copy.
  g_free(valid);

  // The first colon ends the scheme, which must start with a letter; testing for a missing colon
  // first also keeps input[0] from being read on empty text.
  const std::size_t colon = input.find(':');
  if (colon == std::string::npos || colon == 0 ||
      !std::isalpha(static_cast<unsigned char>(input[0])))
    return std::nullopt;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = input[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return std::nullopt;
  }
  const std::string scheme = lower_ascii(std::string_view(input).substr(0, colon));
  for (const char* special : {"http", "https", "ws", "wss", "ftp", "file"})
    if (scheme == special) return std::nullopt;

  std::string_view rest = std::string_view(input).substr(colon + 1);
  std::string fragment, query;
  // The flags tell an empty part from an absent one, so a bare "?" or "#" at the end is kept.
  bool has_fragment = false, has_query = false;
  // The fragment is cut before the query because a '?' after '#' belongs to it: "x#b?c" has the
  // fragment "b?c" and no query.
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = encode(rest.substr(hash + 1), Set::fragment);
    has_fragment = true;
    rest = rest.substr(0, hash);
  }
  if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
    query = encode(rest.substr(question + 1), Set::query);
    has_query = true;
    rest = rest.substr(0, question);
  }

  std::string out = scheme + ":";
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t end = std::min(rest.find('/'), rest.size());
    std::string_view authority = rest.substr(0, end);
    rest = rest.substr(end);
    std::string userinfo;
    // The last '@' ends the credentials, so "a@b@host" has the user "a%40b" and the host "host".
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
      const std::string_view credentials = authority.substr(0, at);
      const std::size_t split = credentials.find(':');
      userinfo = encode(credentials.substr(0, split), Set::userinfo);
      // An empty password loses its colon: "user:@host" becomes "user@host".
      if (split != std::string_view::npos && split + 1 < credentials.size())
        userinfo += ":" + encode(credentials.substr(split + 1), Set::userinfo);
      authority = authority.substr(at + 1);
    }
    std::string_view host = authority, port;
    bool has_port = false;
    const std::size_t bracket = authority.find(']');
    // For a bracketed address the search starts at ']', so the colons inside [::1]:80 are not
    // taken for the port's.
    const std::size_t port_colon =
        authority.find(':', authority.starts_with('[') && bracket != authority.npos ? bracket : 0);
    if (port_colon != std::string_view::npos) {
      host = authority.substr(0, port_colon);
      port = authority.substr(port_colon + 1);
      has_port = true;
    }
    auto parsed_host = parse_host(host);
    if (!parsed_host) return std::nullopt;
    if (parsed_host->empty() && (!userinfo.empty() || (has_port && !port.empty())))
      return std::nullopt;
    std::string port_text;
    if (!port.empty()) {
      if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
      unsigned long value = 0;
      for (const char c : port) {
        value = value * 10 + static_cast<unsigned long>(c - '0');
        // Checking after every digit keeps value from overflowing on a long port. Leading zeros
        // vanish, so "0080" is written as ":80".
        if (value > 65535) return std::nullopt;
      }
      port_text = std::string(":").append(std::to_string(value));
    }
    out += "//";
    if (!userinfo.empty()) out += userinfo + "@";
    out += *parsed_host + port_text;
    if (!rest.empty())
      for (const auto& segment : parse_path(rest.substr(1))) out += "/" + segment;
  } else if (rest.starts_with('/')) {
    // "/a/..//b" leaves an empty segment and "b"; with the prefix it is written "/.//b", where
    // "//b" would parse again as the host "b".
    const auto segments = parse_path(rest.substr(1));
    // "/." keeps a path that starts with an empty segment from reading as a host.
    if (segments.size() > 1 && segments.front().empty()) out += "/.";
    for (const auto& segment : segments) out += "/" + segment;
  } else {
    // Without a leading slash the rest is opaque: dot segments stay, and only controls and
    // non-ASCII bytes are escaped.
    out += encode(rest, Set::c0);
  }
  if (has_query) out += "?" + query;
  if (has_fragment) out += "#" + fragment;
  return out;
}

}  // namespace quibra::host::deeplink
