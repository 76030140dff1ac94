/*
 * Checks sign-in return addresses by plain prefix comparison, without parsing or normalising them,
 * and joins result parameters onto an address.
 */
#include "auth/redirects.hpp"

namespace quibra::auth {
namespace {

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// After the allowed prefix the address must end or go on with a path, query or fragment.
bool ends_authority(std::string_view rest) {
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace

bool is_allowed_redirect(std::string_view url) {
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f || c == '\\') return false;
  if (starts_with(url, "quibra://auth/callback"))
    return ends_authority(url.substr(22)) && (url.size() == 22 || url[22] != '/');
  if (starts_with(url, "app://main/")) return true;
  for (std::string_view host : {"http://127.0.0.1", "http://localhost"}) {
    if (!starts_with(url, host)) continue;
    std::string_view rest = url.substr(host.size());
    if (!rest.empty() && rest.front() == ':') {
      // Counting starts at 1 for the colon, so 6 means a five-digit port: ":5173/cb" gives 5 and
      // leaves "/cb".
      std::size_t digits = 1;
      while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
      if (digits == 1 || digits > 6) return false;
      rest.remove_prefix(digits);
    }
    return ends_authority(rest);
  }
  return false;
}

std::string with_query(std::string_view url, std::string_view query) {
  auto hash = url.find('#');
  // Without a '#', hash is npos and base is the whole address.
  std::string_view base = url.substr(0, hash);
  std::string out(base);
  out += base.find('?') == std::string_view::npos ? '?' : '&';
  out += query;
  if (hash != std::string_view::npos) out += url.substr(hash);
  return out;
}

}  // namespace quibra::auth
