#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quibra::host::updater {

// A semantic version. Releases are ordered by major, minor and patch, then by pre-release
// (a version without one is newer), then by build metadata (so two builds of one release still
// have a defined order; none is oldest).
struct Version {
  unsigned long long major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;    // dot-separated identifiers after "-"
  std::vector<std::string> build;  // dot-separated identifiers after "+"

  std::string text() const;
};

// Leading "v" characters are ignored ("v0.2.0" is 0.2.0); anything else that is not a
// semantic version gives nothing.
std::optional<Version> parse_version(std::string_view text);

std::strong_ordering compare(const Version& a, const Version& b);
inline bool operator<(const Version& a, const Version& b) {
  return compare(a, b) < 0;
}
inline bool operator==(const Version& a, const Version& b) {
  return compare(a, b) == 0;
}

}  // namespace quibra::host::updater
