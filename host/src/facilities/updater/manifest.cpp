/*
 * Turns the release feed's answer into an offer for the running version, or into the reason there
 * is none. read_answer leads the way: it sorts out the HTTP status, parses the manifest, compares
 * versions and only then picks the package for the running target. Having nothing to offer is a
 * success with an empty optional, kept apart from a failure. The remaining functions name the
 * running system, fill in the feed's address and shape an offer as JSON; nothing is shared between
 * calls.
 */
#include "facilities/updater/manifest.hpp"

#include <sys/utsname.h>

#include <charconv>

namespace quibra::host::updater {

using nlohmann::json;

namespace {

// A missing key and a null both count as absent. A value of another type also reads as absent but
// raises wrong_type, which is not lowered again, so a caller can read several fields and test the
// flag once.
std::optional<std::string> optional_string(const json& document, const char* key,
                                           bool& wrong_type) {
  auto it = document.find(key);
  if (it == document.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) {
    wrong_type = true;
    return std::nullopt;
  }
  return it->get<std::string>();
}

// Reads exactly count digits, or gives -1. from_chars stops at the first non-digit, so the
// comparison with end is what rejects "1:"; it would accept "-1" as a number, hence the look at
// the first character.
int digits_at(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return -1;
  int value = 0;
  auto [end, error] = std::from_chars(text.data() + at, text.data() + at + count, value);
  return error == std::errc() && end == text.data() + at + count && text[at] != '-' &&
                 text[at] != '+'
             ? value
             : -1;
}

bool is_leap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The search resumes behind the inserted text, so a value that itself contains the placeholder
// cannot make this loop forever.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

bool is_rfc3339(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)
  const int year = digits_at(text, 0, 4), month = digits_at(text, 5, 2),
            day = digits_at(text, 8, 2), hour = digits_at(text, 11, 2),
            minute = digits_at(text, 14, 2), second = digits_at(text, 17, 2);
  // A second of 60 is allowed for leap seconds. The day's upper bound waits until the month is
  // known to be a valid index.
  if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 60)
    return false;
  // These positions exist: digits_at found two digits at 17, so the text has at least 19
  // characters.
  if (text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != 't') || text[13] != ':' ||
      text[16] != ':')
    return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2024-02-29 passes, as 29 is not above 28 + 1; 2023-02-29 fails, as 29 is above 28.
  if (day > kDays[month - 1] + (month == 2 && is_leap(year) ? 1 : 0)) return false;
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    const std::size_t start = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    // A point needs at least one digit after it: "12:00:00.Z" is refused.
    if (at == start) return false;
  }
  if (at == text.size()) return false;
  if (text[at] == 'Z' || text[at] == 'z') return at + 1 == text.size();
  if (text[at] != '+' && text[at] != '-') return false;
  const int offset_hours = digits_at(text, at + 1, 2), offset_minutes = digits_at(text, at + 4, 2);
  // The length is tested first, so text[at + 3] is read only when it exists. With "+05:30"
  // straight after the seconds, at is 19 and the size must be 25.
  return at + 6 == text.size() && text[at + 3] == ':' && offset_hours >= 0 && offset_hours < 24 &&
         offset_minutes >= 0 && offset_minutes < 60;
}

Result<Manifest> parse_manifest(std::string_view body) {
  // The last argument turns exceptions off; bad JSON comes back as a discarded value instead.
  json document = json::parse(body, nullptr, false);
  if (document.is_discarded() || !document.is_object())
    return fail("the release manifest is not a JSON object");
  bool wrong_type = false;
  Manifest manifest;
  auto version = optional_string(document, "version", wrong_type);
  if (!version) return fail("the release manifest has no version");
  auto parsed = parse_version(*version);
  if (!parsed) return fail("the release manifest's version is not a semantic version");
  manifest.version = std::move(*parsed);
  manifest.version_text = *version;
  manifest.notes = optional_string(document, "notes", wrong_type);
  manifest.pub_date = optional_string(document, "pub_date", wrong_type);
  if (manifest.pub_date && !is_rfc3339(*manifest.pub_date))
    return fail("the release manifest's pub_date is not an RFC 3339 date-time");
  // Platforms takes precedence: when it is present, a top-level url and signature are not read. So
  // a parsed manifest has either platforms or single set, and asset_for relies on that.
  if (auto it = document.find("platforms"); it != document.end() && !it->is_null()) {
    if (!it->is_object()) return fail("the release manifest's platforms is not an object");
    manifest.platforms = *it;
  } else {
    auto url = optional_string(document, "url", wrong_type);
    auto signature = optional_string(document, "signature", wrong_type);
    if (!url || !signature)
      return fail("the release manifest has neither platforms nor a url and a signature");
    manifest.single = Asset{*url, *signature};
  }
  // Tested after the reads, so that notes given as a number is an error and does not pass for
  // missing notes.
  if (wrong_type) return fail("the release manifest has a field of the wrong type");
  manifest.raw = std::move(document);
  return manifest;
}

// The order of targets decides. A malformed entry under the first key found is a failure; the
// search does not go on to a later key. A manifest with a single asset ignores the targets.
Result<Asset> asset_for(const Manifest& manifest, const std::vector<std::string>& targets) {
  if (manifest.single) return *manifest.single;
  std::string tried;
  for (const auto& key : targets) {
    tried += (tried.empty() ? "" : ", ") + key;
    auto entry = manifest.platforms->find(key);
    if (entry == manifest.platforms->end()) continue;
    // On a value that is not an object find gives end(), and is_object is tested before either
    // iterator is dereferenced.
    auto url = entry->find("url"), signature = entry->find("signature");
    if (!entry->is_object() || url == entry->end() || !url->is_string() ||
        signature == entry->end() || !signature->is_string())
      return fail("the release manifest's entry for " + key + " needs a url and a signature");
    return Asset{url->get<std::string>(), signature->get<std::string>()};
  }
  return fail("None of the fallback platforms [" + tried +
              "] were found in the response `platforms` object");
}

Result<std::optional<Offer>> read_answer(long status, std::string_view body, const Version& current,
                                         const std::vector<std::string>& targets) {
  if (status == 204) return std::optional<Offer>();
  if (status < 200 || status > 299)
    return fail("Could not fetch a valid release JSON from the remote (status " +
                std::to_string(status) + ")");
  auto manifest = parse_manifest(body);
  if (!manifest)
    return fail("Could not fetch a valid release JSON from the remote: " +
                manifest.error().message);
  // An equal or older version ends here, before the package lookup, so a feed lacking this target
  // is an error only when it has something newer.
  if (!(current < manifest->version)) return std::optional<Offer>();
  auto asset = asset_for(*manifest, targets);
  if (!asset) return asset.error();
  return std::optional<Offer>(Offer{current.text(), std::move(*manifest), std::move(*asset)});
}

Target running_target() {
  // The architecture set here stays if uname fails.
  Target target{"linux", "x86_64"};
  utsname system{};
  if (uname(&system) == 0) {
    const std::string_view machine = system.machine;
    if (machine == "arm64" || machine == "aarch64")
      target.arch = "aarch64";
    else if (machine == "i386" || machine == "i586" || machine == "i686")
      target.arch = "i686";
    else if (machine.starts_with("armv7"))
      target.arch = "armv7";
    else
      target.arch = std::string(machine);
  }
  return target;
}

// The more specific key goes first because asset_for takes the first match: "linux-x86_64-app",
// then "linux-x86_64".
std::vector<std::string> target_keys(const Target& target) {
  const std::string base = target.os + "-" + target.arch;
  return {base + "-" + target.bundle_type, base};
}

// {{target}} receives the system name alone, such as "linux", not a whole target key. The
// percent-encoded braces are matched in all upper or all lower case.
std::string expand_endpoint(std::string endpoint, std::string_view current_version,
                            const Target& target) {
  const std::pair<std::string_view, std::string_view> fields[] = {
      {"current_version", current_version},
      {"target", target.os},
      {"arch", target.arch},
      {"bundle_type", target.bundle_type}};
  for (const auto& [name, value] : fields) {
    replace_all(endpoint, "{{" + std::string(name) + "}}", value);
    replace_all(endpoint, "%7B%7B" + std::string(name) + "%7D%7D", value);
    replace_all(endpoint, "%7b%7b" + std::string(name) + "%7d%7d", value);
  }
  return endpoint;
}

// The version comes from the parsed form, not from version_text. A missing date or missing notes
// leave their key out instead of sending null.
json offer_json(const Offer& offer, std::uint64_t rid) {
  json out = {{"rid", rid},
              {"currentVersion", offer.current_version},
              {"version", offer.manifest.version.text()},
              {"rawJson", offer.manifest.raw},
              {"installKind", offer.install_kind}};
  if (offer.manifest.pub_date) out["date"] = *offer.manifest.pub_date;
  if (offer.manifest.notes) out["body"] = *offer.manifest.notes;
  return out;
}

}  // namespace quibra::host::updater
