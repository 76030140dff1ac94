#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "facilities/updater/version.hpp"

namespace quibra::host::updater {

// Where one target's package is and the signature made over its bytes.
struct Asset {
  std::string url;
  std::string signature;  // base64 of a Minisign signature file
};

// The release feed's document, as far as the updater reads it.
struct Manifest {
  Version version;
  std::string version_text;  // as the feed wrote it
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::optional<nlohmann::json> platforms;  // an object keyed by target
  std::optional<Asset> single;              // the top-level url and signature
  nlohmann::json raw;
};

// An update the feed offers over the running version.
struct Offer {
  std::string current_version;
  Manifest manifest;
  Asset asset;
  // "self" when this updater replaces the install, else the system package that owns it ("deb").
  std::string install_kind = "self";
};

Result<Manifest> parse_manifest(std::string_view body);

// The first of the keys the manifest has a package for.
Result<Asset> asset_for(const Manifest& manifest, const std::vector<std::string>& targets);

// The feed's answer (HTTP status and body) weighed against the running version: no offer
// (204, or nothing newer), an offer, or why the check failed.
Result<std::optional<Offer>> read_answer(long status, std::string_view body, const Version& current,
                                         const std::vector<std::string>& targets);

// RFC 3339 date-time: "2026-03-01T12:00:00Z", fractions and offsets allowed.
bool is_rfc3339(std::string_view text);

// The running system as the feed names it.
struct Target {
  std::string os;    // "linux"
  std::string arch;  // "x86_64", "aarch64", ...
  std::string bundle_type = "app";
};
Target running_target();
// Searched in this order: "<os>-<arch>-<bundle type>", then "<os>-<arch>".
std::vector<std::string> target_keys(const Target& target);

// The endpoint with {{current_version}}, {{target}}, {{arch}} and {{bundle_type}} (plain or
// percent-encoded) replaced.
std::string expand_endpoint(std::string endpoint, std::string_view current_version,
                            const Target& target);

// The offer as the views receive it.
nlohmann::json offer_json(const Offer& offer, std::uint64_t rid);

}  // namespace quibra::host::updater
