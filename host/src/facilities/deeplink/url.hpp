#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quibra::host::deeplink {

// A URL of a non-special scheme (such as quibra:) in standard URL serialisation: the scheme
// in lower case, dot segments resolved, characters outside each part's set percent-encoded.
// Nothing when the text does not parse as a URL, or when it has a special scheme (http,
// https, ws, wss, ftp, file), which this host never receives.
std::optional<std::string> serialise_url(std::string_view text);

}  // namespace quibra::host::deeplink
