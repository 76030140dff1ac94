#pragma once
#include <string>
#include <string_view>

namespace quibra::auth {

// The only places a sign-in may return to: the desktop callback, the desktop
// host's own pages, and pages on loopback. Anything else would be an open redirect.
bool is_allowed_redirect(std::string_view url);

// Adds query parameters in front of any fragment: "a?x=1#f" + "code=2" -> "a?x=1&code=2#f".
std::string with_query(std::string_view url, std::string_view query);

}  // namespace quibra::auth
