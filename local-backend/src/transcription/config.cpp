/*
 * Builds the transcription settings by layering three sources: built-in defaults, then the
 * settings file in the data folder, then the environment. The file is read whole into a map first,
 * and one lookup function asks the environment before that map, so each setting follows the same
 * precedence. Keys, addresses and the timeout are checked as they are copied into the Config. The
 * first problem found ends the load with a message, and no partly filled Config is returned.
 */
#include "transcription/config.hpp"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>

namespace quibra::transcription {
namespace {

// A text of nothing but spaces ends up empty: the first erase removes it all, and the second then
// has nothing to do.
std::string trimmed(std::string s) {
  const char* space = " \t\r\n";
  s.erase(0, s.find_first_not_of(space));
  auto end = s.find_last_not_of(space);
  s.erase(end == std::string::npos ? 0 : end + 1);
  return s;
}

// Quotes around a value are a habit from shell files; take them off.
std::string unquoted(std::string v) {
  // The size test leaves a lone quote as it is; it would otherwise match itself as both front and
  // back.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// Gives the file's NAME=value pairs. A missing file is an empty map, not an error, since the file
// is optional; any other stat failure is reported.
Result<std::map<std::string, std::string>, std::string> read_file(const std::string& path) {
  std::map<std::string, std::string> values;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return values;
    return fail(path + ": " + std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) return fail(path + " is not a regular file");
  if (st.st_uid != ::geteuid()) return fail(path + " must belong to the user the server runs as");
  // Any group or other permission bit refuses the file, so mode 600 passes and 640 does not.
  if (st.st_mode & (S_IRWXG | S_IRWXO))
    return fail(path + " holds keys and must be readable by its owner only (chmod 600)");
  std::ifstream in(path);
  if (!in) return fail(path + " cannot be read");
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    line = trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("export ", 0) == 0) line = trimmed(line.substr(7));
    auto eq = line.find('=');
    // The error gives the line's number but not its text, which may hold a key.
    if (eq == std::string::npos || eq == 0)
      return fail(path + ", line " + std::to_string(number) + ": expected NAME=value");
    // The split is at the first "=", so A=b=c gives A the value "b=c". Trimming comes before
    // unquoting, so spaces inside the quotes survive. A repeated name keeps its last value.
    values[trimmed(line.substr(0, eq))] = unquoted(trimmed(line.substr(eq + 1)));
  }
  return values;
}

// The key goes with every request, so it travels encrypted; plain http is for a server on
// this machine (a self-hosted whisper server, a test double). The address is read by libcurl's
// own parser, the one that sends to it: read by hand, "http://127.0.0.1:1@other.example" passed
// as this machine. User names and passwords in it are refused, and never repeated in the error.
Result<std::string, std::string> checked_base_url(const std::string& name, std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    return fail(name + " is not an address");
  // An absent part gives nullopt. libcurl allocates the text, so it is copied and then released
  // with curl_free.
  auto part = [&](CURLUPart which) -> std::optional<std::string> {
    char* text = nullptr;
    if (curl_url_get(parsed.get(), which, &text, 0) != CURLUE_OK || !text) return std::nullopt;
    std::string out(text);
    curl_free(text);
    return out;
  };
  // This comes before the last error below, which quotes the address: by then it can hold no
  // password.
  if (part(CURLUPART_USER) || part(CURLUPART_PASSWORD) || part(CURLUPART_OPTIONS))
    return fail(name + " must not hold a user name or password");
  if (part(CURLUPART_QUERY) || part(CURLUPART_FRAGMENT))
    return fail(name + " must be a base address, without a query or a fragment");
  std::string scheme = part(CURLUPART_SCHEME).value_or("");
  std::string host = part(CURLUPART_HOST).value_or("");
  std::transform(host.begin(), host.end(), host.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The parser keeps the brackets around an IPv6 host, hence "[::1]".
  bool this_machine = host == "127.0.0.1" || host == "localhost" || host == "[::1]";
  if ((scheme == "https" && !host.empty()) || (scheme == "http" && this_machine)) return url;
  return fail(name + " must be an https:// address (http:// only for this machine), not " + url);
}

}  // namespace

// The pointer leads into this Config and is valid only as long as it lives.
const Endpoint* Config::endpoint(const std::string& provider) const {
  if (provider == "groq_whisper") return &groq_whisper;
  if (provider == "elevenlabs_scribe") return &elevenlabs_scribe;
  return nullptr;
}

Result<Config, std::string> config_from(const Lookup& environment, const std::string& data_dir) {
  std::map<std::string, std::string> file;
  if (!data_dir.empty()) {
    // A file that fails its checks stops the load even when the environment sets everything.
    auto read = TRY(read_file(data_dir + "/" + kSettingsFileName));
    file = std::move(read);
  }
  auto value = [&](const std::string& name) -> std::optional<std::string> {
    // An empty variable counts as unset, so the file's value, or else the default, still applies.
    if (auto v = environment(name); v && !v->empty()) return trimmed(*v);
    auto it = file.find(name);
    if (it != file.end() && !it->second.empty()) return it->second;
    return std::nullopt;
  };

  Config c;
  struct Named {
    Endpoint* endpoint;
    const char* prefix;
  };
  // The loop variables are copies, but the pointer in each leads to c, so the assignments below
  // reach it.
  for (auto [endpoint, prefix] : {Named{&c.groq_whisper, "QUIBRA_GROQ_"},
                                  Named{&c.elevenlabs_scribe, "QUIBRA_ELEVENLABS_"}}) {
    const std::string p = prefix;
    if (auto key = value(p + "API_KEY")) {
      // A key with a line break would end the header early and write headers of its own.
      if (key->find_first_of("\r\n") != std::string::npos)
        return fail(p + "API_KEY holds a line break");
      endpoint->key = *key;
    }
    if (auto model = value(p + "MODEL")) endpoint->model = *model;
    if (auto url = value(p + "BASE_URL")) {
      auto checked = TRY(checked_base_url(p + "BASE_URL", *url));
      endpoint->base_url = checked;
    }
  }
  if (auto ms = value("QUIBRA_TRANSCRIPTION_TIMEOUT_MS")) {
    char* end = nullptr;
    long long n = std::strtoll(ms->c_str(), &end, 10);
    // Text after the digits ("30s") and zero are refused. A number too big for strtoll comes back
    // as the largest long long and fails the upper limit.
    if (*end != '\0' || n <= 0 || n > 600000)
      return fail(
          "QUIBRA_TRANSCRIPTION_TIMEOUT_MS must be a number of milliseconds up to "
          "600000, not " +
          *ms);
    c.timeout = std::chrono::milliseconds(n);
  }
  return c;
}

Result<Config, std::string> config_from_environment() {
  auto environment = [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
  const char* data = std::getenv("QUIBRA_BACKEND_DATA");
  return config_from(environment, data ? data : "");
}

}  // namespace quibra::transcription
