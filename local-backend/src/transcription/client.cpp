/*
 * Sends one recording to a speech-to-text service over libcurl and turns the answer into text and
 * a language, or into a Trouble that says what kind of failure it was. transcribe builds a
 * multipart form, runs a single blocking transfer and sorts the outcome: transport errors first,
 * then the HTTP status, then the JSON. During the transfer curl calls back into this code to read
 * the recording and to collect body and headers, so the objects behind those callbacks must live
 * until it ends. No request is retried here.
 */
#include "transcription/client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "http/http.hpp"
#include "transcription/language.hpp"

namespace quibra::transcription {
namespace {

using nlohmann::json;

// Answers are a transcript and some timings; anything far larger is not one.
constexpr std::size_t kMaxAnswerBytes = 8 * 1024 * 1024;

// What the callbacks gather during one transfer; transcribe reads it once curl has returned.
struct Exchange {
  std::string body;
  std::string retry_after;
  bool too_large = false;
};

// May be called many times for one answer. Returning fewer bytes than were offered makes curl
// abort the transfer; the flag lets transcribe tell that from a network failure.
std::size_t keep_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  std::size_t n = size * count;
  if (ex->body.size() + n > kMaxAnswerBytes) {
    ex->too_large = true;
    return 0;
  }
  ex->body.append(data, n);
  return n;
}

// Gets one header line per call, not NUL-terminated, hence the explicit length. It must return the
// full count even for lines it ignores, or curl ends the transfer.
std::size_t keep_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  std::string line(data, size * count);
  static const std::string kName = "retry-after:";
  if (line.size() > kName.size()) {
    std::string head = line.substr(0, kName.size());
    // Header names have no fixed case, so the start of the line is lowered before the comparison.
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (head == kName) {
      std::string v = line.substr(kName.size());
      v.erase(0, v.find_first_not_of(" \t"));
      // Drops the line's CR LF too. If only blanks remain, npos + 1 is 0 and the value becomes
      // empty, which later reads as no header.
      v.erase(v.find_last_not_of(" \t\r\n") + 1);
      ex->retry_after = v;
    }
  }
  return size * count;
}

// The extension services read the format from; empty for a type we cannot place.
std::string extension_for(const std::string& content_type) {
  // Parameters are cut off: "audio/webm;codecs=opus" is matched as "audio/webm".
  std::string t = content_type.substr(0, content_type.find(';'));
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
  if (t == "audio/webm" || t == "video/webm") return "webm";
  if (t == "audio/ogg" || t == "audio/opus") return "ogg";
  if (t == "audio/mpeg" || t == "audio/mp3") return "mp3";
  if (t == "audio/wav" || t == "audio/x-wav" || t == "audio/wave" || t == "audio/vnd.wave")
    return "wav";
  if (t == "audio/mp4" || t == "audio/m4a" || t == "audio/x-m4a" || t == "audio/aac" ||
      t == "video/mp4")
    return "m4a";
  return "";
}

// Services tell the format by the file name's extension, and the app names a WAV recording
// ".m4a"; the name follows the recording's type where it is known.
std::string filename_for(const Recording& r) {
  // "talk.m4a" with type audio/wav becomes "talk.wav". A stem that is empty or holds quotes,
  // slashes or line breaks is replaced.
  std::string stem = r.filename.substr(0, r.filename.rfind('.'));
  bool clean = !stem.empty() && stem.find_first_of("\"/\\\r\n") == std::string::npos;
  if (!clean) stem = "recording";
  if (std::string ext = extension_for(r.content_type); !ext.empty()) return stem + "." + ext;
  // With an unknown type the recording's own name is kept if it has a dot; otherwise ".webm" is
  // assumed.
  if (clean && r.filename.find('.') != std::string::npos) return r.filename;
  return stem + ".webm";
}

// The recording as curl reads it for the upload, straight from the received body.
struct Upload {
  // A view, not a copy: the recording must outlive the transfer.
  std::string_view bytes;
  std::size_t at = 0;
};

// Copies the next piece and moves on. At the end n is 0, which tells curl the part is complete; at
// never passes the size, so the subtraction cannot wrap.
std::size_t read_upload(char* buffer, std::size_t size, std::size_t count, void* arg) {
  auto* up = static_cast<Upload*>(arg);
  std::size_t n = std::min(size * count, up->bytes.size() - up->at);
  std::memcpy(buffer, up->bytes.data() + up->at, n);
  up->at += n;
  return n;
}

// Lets curl rewind when it has to send the body again. Only absolute positions are accepted, and
// the end itself is a valid one.
int seek_upload(void* arg, curl_off_t offset, int origin) {
  auto* up = static_cast<Upload*>(arg);
  if (origin != SEEK_SET || offset < 0 || static_cast<std::size_t>(offset) > up->bytes.size())
    return CURL_SEEKFUNC_FAIL;
  up->at = static_cast<std::size_t>(offset);
  return CURL_SEEKFUNC_OK;
}

// curl copies the name and the value, so callers may pass strings that die before the transfer
// starts.
void add_text(curl_mime* form, const char* name, const std::string& value) {
  curl_mimepart* part = curl_mime_addpart(form);
  curl_mime_name(part, name);
  curl_mime_data(part, value.data(), value.size());
}

// A wait of -1 means unknown, the same value retry_after_seconds returns.
Trouble trouble(Problem p, std::string detail, long wait = -1) {
  return Trouble{p, std::move(detail), wait};
}

}  // namespace

// Joins the words with ", ", skipping blanks and repeats, until the next one would pass max_bytes.
// {"alpha", " alpha ", "beta"} gives "alpha, beta", 11 bytes; with a limit of 10 it gives "alpha".
// Words are kept or dropped whole, so no character is cut in half.
std::string prompt_of(const std::vector<std::string>& words, std::size_t max_bytes) {
  std::string out;
  std::set<std::string> seen;
  for (std::string w : words) {
    for (char& c : w)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    w.erase(0, w.find_first_not_of(' '));
    w.erase(w.find_last_not_of(' ') + 1);
    if (w.empty() || !seen.insert(w).second) continue;
    std::size_t grown = out.size() + (out.empty() ? 0 : 2) + w.size();
    // Stops rather than skips, so a shorter word further on never takes the place of an earlier
    // one.
    if (grown > max_bytes) break;
    if (!out.empty()) out += ", ";
    out += w;
  }
  return out;
}

// Reads the three forms in turn: whole seconds, a decimal number, a date. Returns -1 when none
// fits.
long retry_after_seconds(const std::string& header, long now_epoch_seconds) {
  if (header.empty()) return -1;
  if (std::all_of(header.begin(), header.end(), [](unsigned char c) { return std::isdigit(c); })) {
    // Nine digits fit even a 32-bit long, so stol cannot throw.
    if (header.size() > 9) return -1;
    return std::stol(header);
  }
  // Groq sends fractions ("2.5"); round up so the user never tries too early.
  char* end = nullptr;
  double d = std::strtod(header.c_str(), &end);
  // "2.5" becomes 3.499 and is cut to 3, while "2.0" becomes 2.999 and stays 2.
  if (end && *end == '\0' && d >= 0 && d < 1e9) return static_cast<long>(d + 0.999);
  std::time_t at = curl_getdate(header.c_str(), nullptr);
  if (at < 0) return -1;
  // A date already past means no wait, not a negative one.
  return std::max(0L, static_cast<long>(at) - now_epoch_seconds);
}

// Blocks the calling thread until the answer is in or config.timeout runs out. A missing service
// or key is reported before curl is touched.
Result<Heard, Trouble> transcribe(const std::string& provider, const Config& config,
                                  const Recording& recording, const Ask& ask) {
  const Endpoint* endpoint = config.endpoint(provider);
  if (!endpoint) return fail(trouble(Problem::no_key, "no service is called " + provider));
  if (!endpoint->has_key()) return fail(trouble(Problem::no_key, "no key for " + provider));
  // Chooses between two request shapes: path, key header and field names differ, and so does the
  // answer's language member.
  const bool scribe = provider == "elevenlabs_scribe";

  // Declared before the form because locals are destroyed in reverse order: the form is freed
  // before the handle it was made with.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return fail(trouble(Problem::unavailable, "curl could not start"));
  CURL* c = curl.get();
  std::unique_ptr<curl_mime, decltype(&curl_mime_free)> form(curl_mime_init(c), &curl_mime_free);

  curl_mimepart* file = curl_mime_addpart(form.get());
  curl_mime_name(file, "file");
  // curl_mime_data would copy the recording; this part reads it where it lies.
  Upload upload{recording.bytes};
  // curl keeps the pointer to upload, so it must stay in scope until curl_easy_perform returns.
  // Stating the size lets curl announce the length in advance.
  curl_mime_data_cb(file, static_cast<curl_off_t>(recording.bytes.size()), read_upload, seek_upload,
                    nullptr, &upload);
  curl_mime_filename(file, filename_for(recording).c_str());
  curl_mime_type(file, recording.content_type.empty() ? "application/octet-stream"
                                                      : recording.content_type.c_str());
  const std::string language = language_code(ask.language);
  std::string url;
  std::string auth;
  if (scribe) {
    url = endpoint->base_url + "/speech-to-text";
    auth = "xi-api-key: " + endpoint->key;
    add_text(form.get(), "model_id", endpoint->model);
    if (!language.empty()) add_text(form.get(), "language_code", language);
  } else {
    url = endpoint->base_url + "/audio/transcriptions";
    auth = "Authorization: Bearer " + endpoint->key;
    add_text(form.get(), "model", endpoint->model);
    if (!language.empty()) add_text(form.get(), "language", language);
    // Only this request shape carries the vocabulary; an empty prompt is left out.
    if (std::string prompt = prompt_of(ask.vocabulary); !prompt.empty())
      add_text(form.get(), "prompt", prompt);
    add_text(form.get(), "response_format", "verbose_json");
    add_text(form.get(), "temperature", "0");
  }

  curl_slist* raw = curl_slist_append(nullptr, auth.c_str());
  raw = curl_slist_append(raw, "Accept: application/json");
  // libcurl would otherwise wait for a 100 Continue before sending the recording.
  raw = curl_slist_append(raw, "Expect:");
  // curl does not copy the list, so this owner must outlive the transfer.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(raw, &curl_slist_free_all);

  Exchange ex;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // A base_url with another scheme, such as file:, fails instead of being read.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);  // a redirect would carry the key elsewhere
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_MIMEPOST, form.get());
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Quibra-Backend/1");
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(config.timeout.count()));
  // Connecting gets at most 10 seconds, or the whole timeout if that is shorter: 3000 ms stays
  // 3000, 60000 becomes 10000.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                   std::min(10000L, static_cast<long>(config.timeout.count())));
  // Keeps curl from using signals for timeouts, which do not mix well with threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, keep_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &ex);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, keep_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &ex);

  CURLcode rc = curl_easy_perform(c);
  if (rc == CURLE_OPERATION_TIMEDOUT)
    return fail(trouble(Problem::timed_out,
                        "no answer within " + std::to_string(config.timeout.count()) + "ms"));
  // Must come before the general check: the abort in keep_body also makes rc an error and would be
  // reported as an unavailable service.
  if (ex.too_large) return fail(trouble(Problem::bad_answer, "the answer is too large"));
  if (rc != CURLE_OK) return fail(trouble(Problem::unavailable, curl_easy_strerror(rc)));

  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // Failures carry the status only, not the text the service sent.
  const std::string said = "status " + std::to_string(status);
  if (status == 401 || status == 403) return fail(trouble(Problem::refused_key, said));
  if (status == 429)
    return fail(
        trouble(Problem::rate_limited, said,
                retry_after_seconds(ex.retry_after, static_cast<long>(std::time(nullptr)))));
  if (status >= 500) return fail(trouble(Problem::unavailable, said));
  // Catches what is left outside 2xx. Redirects end here too, since they are not followed.
  if (status < 200 || status >= 300) return fail(trouble(Problem::rejected, said));

  // Checked before parsing: a deeply nested value recurses once per level when freed.
  if (http::nested_deeper_than(ex.body, http::kMaxJsonDepth))
    return fail(trouble(Problem::bad_answer, said + " nested too deeply"));
  // An empty or broken body gives a discarded value, which is not an object and fails the next
  // test. An empty "text" string does pass.
  json answer = json::parse(ex.body, nullptr, false);
  if (!answer.is_object() || !answer.contains("text") || !answer["text"].is_string())
    return fail(trouble(Problem::bad_answer, said + " without a text member"));
  Heard heard{answer["text"].get<std::string>(), ""};
  const char* language_member = scribe ? "language_code" : "language";
  // The language is optional: if it is absent or not a string, the transcript is still returned
  // with an empty language.
  if (answer.contains(language_member) && answer[language_member].is_string())
    heard.language = language_code(answer[language_member].get<std::string>());
  return heard;
}

}  // namespace quibra::transcription
