/*
 * Answers the ai-process route: a recording, or a spoken correction, goes in and a transcript with
 * its expenses comes out. handle identifies the caller, reads a bounded body, parses the form and
 * asks hear for the words, then applies the user's replacements and extracts the items. hear takes
 * the words from the development queue, from a transcription service that has a key, or from the
 * offline model, in that order. When hear returns false it has already written the answer, so
 * handle must not write another. The recording is passed along as a view into handle's body
 * buffer, which has to stay unchanged until hearing is done.
 */
#include "ai/service.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ai/decode.hpp"
#include "ai/offline_hearing.hpp"
#include "ai/request.hpp"
#include "auth/caller.hpp"
#include "http/form.hpp"
#include "reading/categories.hpp"
#include "reading/encoder.hpp"
#include "reading/extract.hpp"
#include "reading/lexicon.hpp"
#include "tokens/tokens.hpp"
#include "transcription/client.hpp"
#include "transcription/language.hpp"

namespace quibra::ai {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// 30 s of 48 kHz stereo 32-bit float WAV is 11.5 MB; nothing the panel records comes near.
constexpr std::size_t kMaxBodyBytes = 12 * 1024 * 1024;
// Enforced while decoding for the offline model. The service path sends the recording on
// undecoded, so there only the size of the body bounds it.
constexpr double kMaxSeconds = 35;

// `error` is the English text older clients show; `code` lets the app say it in its own words.
void send_error(httplib::Response& res, int status, const std::string& code,
                const std::string& message, json extra = json::object()) {
  http::send_error(res, http::ErrorShape::function,
                   Error{status, code, message, std::nullopt, std::nullopt, std::move(extra)});
}

// Both texts point at string literals in answer_for, so the struct can be returned and copied
// without owning anything.
struct ServiceAnswer {
  int status;
  const char* code;
  const char* message;
};

// Maps a service failure to what the client is told. A missing key is 503, too many requests 429
// and a timeout 504, while the other failures of the service are 502, so that none reads as the
// caller's mistake. There is no default case: bad_answer breaks out to the return at the end, and
// a compiler can warn when a new Problem is not listed.
ServiceAnswer answer_for(transcription::Problem p) {
  using transcription::Problem;
  switch (p) {
    case Problem::no_key:
      return {503, "service_no_key", "This server has no key for the transcription service"};
    case Problem::refused_key:
      return {502, "service_refused_key", "The transcription service refused this server's key"};
    case Problem::rate_limited:
      return {429, "service_rate_limited",
              "The transcription service is receiving too many requests"};
    case Problem::timed_out:
      return {504, "service_timeout", "The transcription service did not answer in time"};
    case Problem::unavailable:
      return {502, "service_unavailable", "The transcription service is unavailable"};
    case Problem::rejected:
      return {502, "service_rejected", "The transcription service could not process the recording"};
    case Problem::bad_answer:
      break;
  }
  return {502, "service_bad_answer", "The transcription service's answer could not be read"};
}

void send_refusal(httplib::Response& res, const Unheard& refusal) {
  // A negative value means there is no wait to suggest; 0 is still sent.
  if (refusal.retry_after_seconds >= 0)
    res.set_header("Retry-After", std::to_string(refusal.retry_after_seconds));
  send_error(res, refusal.status, refusal.code, refusal.message, refusal.extra);
}

// Measured on the steady clock, so a change of the system time cannot distort it. Fractions are
// dropped: 1.9 ms counts as 1.
long ms_since(Clock::time_point t) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

}  // namespace

// Gathers the settings and returns the first problem as text. For the variables read here, an
// empty value counts as unset.
Result<Options, std::string> options_from_environment() {
  Options o;
  const char* queue = std::getenv("QUIBRA_AI_QUEUE_DIR");
  const char* today = std::getenv("QUIBRA_AI_TODAY");
  if (queue && *queue) o.transcript_queue_dir = queue;
  if (today && *today) o.fixed_today = today;
  auto offline = offline_options_from_environment(http::limits_from_environment().workers);
  if (!offline) return fail(offline.error());
  o.offline = std::move(*offline);
  if (const char* reading = std::getenv("QUIBRA_READING_MODEL"); reading && *reading)
    o.reading_model = reading;
  // Zero, a negative number or text that starts with no number gives the fallback. strtol stops at
  // the first other character, so "8x" reads as 8.
  auto count = [](const char* name, std::size_t fallback) {
    const char* text = std::getenv(name);
    long n = text && *text ? std::strtol(text, nullptr, 10) : 0;
    return n > 0 ? static_cast<std::size_t>(n) : fallback;
  };
  o.service_per_user = count("QUIBRA_AI_SERVICE_PER_USER", o.service_per_user);
  // By default a quarter of the workers may wait on a service at once, and at least one: 16
  // workers give 4, while 3 give 0 by whole division, raised to 1.
  o.service_workers = count("QUIBRA_AI_SERVICE_WORKERS",
                            std::max<std::size_t>(1, http::limits_from_environment().workers / 4));
  auto services = transcription::config_from_environment();
  if (!services) return fail(services.error());
  o.transcription = std::move(*services);
#ifdef QUIBRA_RELEASE
  // A release build refuses these settings outright instead of ignoring them, so a leftover
  // variable is noticed.
  if (!o.transcript_queue_dir.empty() || !o.fixed_today.empty())
    return fail(
        std::string("QUIBRA_AI_QUEUE_DIR and QUIBRA_AI_TODAY are for development builds only"));
#endif
  // today() returns this text as it is, so its shape is checked here. The length of ten rules out
  // "2026-3-4", which sscanf alone would accept.
  if (!o.fixed_today.empty()) {
    int y, m, d;
    if (o.fixed_today.size() != 10 ||
        std::sscanf(o.fixed_today.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3)
      return fail("QUIBRA_AI_TODAY must be a day such as 2026-03-04, not " + o.fixed_today);
  }
  return o;
}

// offline_ is built from the member options_, because the parameter has been moved from by then.
// This needs options_ declared before offline_ in the class, as members are initialised in the
// order of declaration.
Service::Service(const Settings& settings, Options options, db::Pool& pool)
    : settings_(settings),
      options_(std::move(options)),
      pool_(pool),
      offline_(std::make_unique<OfflineHearing>(options_.offline)) {
  // libcurl's global setup has to come before any transfer. Here it runs before add_routes can
  // register the handler that starts them.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  if (!options_.reading_model.empty()) {
    // Without it extraction reads categories by the lexicons' words, as it always could.
    auto encoder = SentenceEncoder::load(options_.reading_model, 2);
    // A model that fails to load costs a warning, not the start of the service.
    if (encoder) {
      use_category_encoder(*encoder);
      http::log_line("INFO", "ai", "categories by meaning with " + options_.reading_model);
    } else {
      http::log_line("WARN", "ai", "categories by the lexicons only: " + encoder.error());
    }
  }
  // Two limits at once: recordings per user, and recordings over all users.
  service_slots_ =
      std::make_unique<ConcurrencyLimiter>(options_.service_per_user, options_.service_workers);
  // Which services are set up, never their keys.
  for (const char* provider : {"groq_whisper", "elevenlabs_scribe"}) {
    const auto* e = options_.transcription.endpoint(provider);
    http::log_line("INFO", "ai",
                   std::string(provider) + ": " +
                       (e->has_key() ? "key set, " + e->base_url + ", model " + e->model
                                     : std::string("no key (speech is heard offline)")));
  }
}

Service::~Service() = default;

void Service::add_routes(http::Router& router) {
  router.set_error_shape("/functions/v1/", http::ErrorShape::function);
  // The form is read here in one piece: the recording stays in the received body up to
  // the service's upload.
  router.add_reading(
      "POST", "/functions/v1/ai-process", http::Access::api_key,
      [this](const httplib::Request& req, const http::BodyReader& read, httplib::Response& res) {
        // An exception from anywhere in handle becomes a plain 500. Its text goes to the log only,
        // and the client gets a general message.
        try {
          handle(req, read, res);
        } catch (const std::exception& e) {
          http::log_line("ERROR", "ai", std::string("unexpected failure: ") + e.what());
          send_error(res, 500, "internal", "The recording could not be processed");
        }
      });
}

std::string Service::today() const {
  if (!options_.fixed_today.empty()) return options_.fixed_today;
  // The user's own day: this server runs on the user's machine.
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  // localtime_r fills the caller's own tm. Plain localtime shares one buffer, which requests
  // running at the same time could overwrite.
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// Oldest first; claiming by rename keeps two requests from taking the same file.
std::optional<std::string> Service::next_queued_transcript() {
  namespace fs = std::filesystem;
  if (options_.transcript_queue_dir.empty()) return std::nullopt;
  // With an error code, a directory that cannot be opened gives an empty loop instead of an
  // exception, and the request goes on to the recording.
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(options_.transcript_queue_dir, ec))
    if (e.is_regular_file() && e.path().extension() == ".txt") files.push_back(e.path());
  // The order is by path, not by file time, so names must sort by age: "001.txt" is taken before
  // "002.txt".
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    fs::path claimed = f;
    claimed.replace_extension(".taken");
    fs::rename(f, claimed, ec);
    // The rename fails when another request has already taken the file, so the next one is tried.
    if (ec) continue;
    std::ifstream in(claimed, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    fs::remove(claimed, ec);
    return text.str();
  }
  return std::nullopt;
}

// Reads the setting under the caller's own role and claims, so the database's row rules apply to
// the query. Every way of finding nothing ends in "USD": a failed read, no row, a null or an empty
// text.
std::string Service::main_currency(const auth::Caller& caller) {
  // The row rules show the caller their own settings row only.
  auto read = db::run_as<std::string>(
      pool_, db::Caller{caller.role, caller.claims},
      [&](db::Connection& c) -> Result<std::string, db::DbError> {
        // PostgreSQL arrays count from 1, so this is the first enabled currency. An empty array
        // gives null here, not an error.
        auto rows = c.exec("SELECT enabled_currencies[1] FROM public.settings LIMIT 1");
        if (!rows) return fail(rows.error());
        if (rows->rows.empty() || !rows->at(0, 0)) return std::string();
        return *rows->at(0, 0);
      });
  if (!read) {
    // The items are still read; only a price said without its currency may need a change.
    http::log_line("WARN", "ai",
                   "the caller's main currency could not be read: " + read.error().message);
    return "USD";
  }
  return read->empty() ? "USD" : *read;
}

// Returns true with heard filled in, or false once an answer has been sent through res. It may
// also set request.language to the language detected, which handle relies on afterwards.
bool Service::hear(const std::string& id, const std::string& user, Clock::time_point arrived,
                   Request& request, httplib::Response& res, std::string& heard,
                   std::string& timings) {
  // A queued transcript replaces the hearing altogether: the recording is not decoded, and timings
  // keeps the text handle gave it.
  if (auto queued = next_queued_transcript()) {
    heard = *queued;
    return true;
  }
  const transcription::Endpoint* service = options_.transcription.endpoint(request.provider);
  // A provider with no endpoint or no key is no error; the recording is heard offline below.
  if (service && service->has_key()) {
    auto entry = service_slots_->try_enter(user);
    if (!entry.slot) {
      // Refused at once: waiting here would hold the worker the limit is there to keep free.
      constexpr int kWaitSeconds = 5;
      res.set_header("Retry-After", std::to_string(kWaitSeconds));
      // key_busy means this user's own recordings fill their share, a 429 the user can cure by
      // waiting for them. Otherwise the slots shared by all users are taken, which is a 503.
      bool mine = entry.refusal == ConcurrencyLimiter::Refusal::key_busy;
      send_error(res, mine ? 429 : 503, mine ? "too_many_recordings" : "service_busy",
                 mine ? "Wait for the recordings being processed to finish"
                      : "Many recordings are being processed; try again in a moment",
                 {{"retryAfter", kWaitSeconds}});
      return false;
    }
    auto t = Clock::now();
    transcription::Recording recording{request.audio.content, request.audio.filename,
                                       request.audio.content_type};
    auto said = transcription::transcribe(request.provider, options_.transcription, recording,
                                          {request.language, request.dictionary_hints});
    long service_ms = ms_since(t);
    timings = request.provider + " " + std::to_string(service_ms) + "ms";
    if (!said) {
      const auto& trouble = said.error();
      http::log_line("ERROR", "ai",
                     "request " + id + ": " + request.provider + " failed after " +
                         std::to_string(service_ms) + "ms: " + trouble.detail);
      ServiceAnswer a = answer_for(trouble.problem);
      json extra = json::object();
      // The wait goes out twice, as a header and in the JSON body; a negative value means the
      // service named none.
      if (trouble.retry_after_seconds >= 0) {
        extra["retryAfter"] = trouble.retry_after_seconds;
        res.set_header("Retry-After", std::to_string(trouble.retry_after_seconds));
      }
      send_error(res, a.status, a.code, a.message, extra);
      return false;
    }
    heard = said->text;
    // Extraction reads the language the user chose, else the one the service heard.
    if (request.language.empty()) request.language = said->language;
    return true;
  }

  // Offline: the model on this machine hears every language the app offers.
  if (auto refusal = offline_->not_ready()) {
    send_refusal(res, *refusal);
    return false;
  }
  auto t = Clock::now();
  // The audio is decoded from the bytes themselves; the declared media type is not passed on.
  auto pcm = decode_to_pcm16k(request.audio.content, kMaxSeconds);
  long decode_ms = ms_since(t);
  if (!pcm) {
    http::log_line(
        "INFO", "ai",
        "request " + id + ": " + pcm.error().message + " (" + std::to_string(decode_ms) + "ms)");
    send_error(res, 400, pcm.error().code(), pcm.error().message);
    return false;
  }
  // The clock is restarted so that the recognition time leaves out the decoding. hear is still
  // given arrived, the moment handle began, which counts the time the upload took.
  t = Clock::now();
  auto said = offline_->hear(user, *pcm, request, arrived);
  long recognise_ms = ms_since(t);
  if (!said) {
    http::log_line("INFO", "ai",
                   "request " + id + ": " + said.error().code + " after " +
                       std::to_string(recognise_ms) + "ms");
    send_refusal(res, said.error());
    return false;
  }
  // Silence is a success with an empty transcript: it goes through extraction and is answered with
  // 200 like any other.
  heard = said->silence ? std::string() : said->text;
  // The test is on the language code, so a chosen language that yields no code is replaced as
  // well, not only an empty one.
  if (transcription::language_code(request.language).empty()) request.language = said->language;
  timings = "decode " + std::to_string(decode_ms) + "ms, recognition " +
            std::to_string(recognise_ms) + "ms (" + said->language + ")";
  return true;
}

// The order of the checks matters: the caller is identified, and the declared length judged,
// before the body is read, so a refused request costs no buffer. The language is tested both
// before and after hearing, since hearing may fill it in.
void Service::handle(const httplib::Request& req, const http::BodyReader& read_body,
                     httplib::Response& res) {
  auto started = Clock::now();
  auto caller = auth::identify(req, settings_);
  if (!caller)
    return send_error(res, 401, "sign_in_required",
                      std::string("Invalid access token: ") + tokens::describe(caller.error()));
  // identify can succeed for a caller who is not signed in, so this second check is needed before
  // user_id is used.
  if (!caller->signed_in())
    return send_error(res, 401, "sign_in_required", "Sign in to process recordings");

  auto too_large = [&] { send_error(res, 400, "too_large", "The recording is too large"); };
  const std::string length = req.get_header_value("Content-Length");
  std::size_t declared = 0;
  if (!length.empty()) {
    // Only digits may reach stoull, which would throw on other text and accept a sign.
    if (length.find_first_not_of("0123456789") != std::string::npos)
      return send_error(res, 400, "bad_form", "The body's length is not a number");
    // Eighteen digits fit in 64 bits, so stoull cannot overflow. The length is tested first, and a
    // longer number is refused without being converted.
    if (length.size() > 18 || (declared = std::stoull(length)) > kMaxBodyBytes) return too_large();
  }
  const std::string boundary = http::form_boundary(http::body_type(req));
  if (boundary.empty())
    return send_error(res, 400, "bad_form", "Send the recording as multipart form data");

  // One buffer of the declared size: growing it piece by piece would copy the recording
  // and touch fresh memory at every doubling.
  std::string body;
  body.reserve(declared);
  // Stays set once a piece did not fit. Without it, a smaller piece arriving later could still be
  // appended and leave a gap in the body.
  bool over = false;
  bool whole = read_body([&](const char* data, std::size_t n) {
    // A chunked body has no declared size; what is past the limit is read and dropped.
    if (!over && body.size() + n <= kMaxBodyBytes)
      body.append(data, n);
    else
      over = true;
    // Going on to the end lets the whole upload be consumed before the refusal is sent.
    return true;
  });
  // A 413 already set on res means the reading stopped at a size limit, so it gets the same answer
  // as the limit here.
  if (over || (!whole && res.status == 413)) return too_large();
  if (!whole) return send_error(res, 400, "bad_form", "The form did not arrive whole");
  auto form = http::read_form(boundary, body);
  if (!form) return send_error(res, 400, "bad_form", "The form could not be read: " + form.error());

  std::multimap<std::string, Part> parts;
  // A multimap keeps parts that share a name. Part holds a view of the content, so body and form
  // must both live, unchanged, until the recording has been heard.
  for (const auto& f : *form) parts.emplace(f.name, Part{f.content, f.filename, f.content_type});
  auto request = parse_request(parts);
  if (!request) return send_error(res, 400, request.error().code, request.error().message);
  // The form does not carry this: parse_request leaves the default, and the user's setting
  // replaces it before any price is read.
  request->main_currency = main_currency(*caller);

  // Speech in a language nothing reads is refused before anything is paid for or heard.
  auto not_read = [&] {
    // Reads the request by reference, so the second call sees what hear stored. An empty code
    // means the language is still open, and that passes.
    std::string code = transcription::language_code(request->language);
    if (code.empty() || reads_language(code)) return false;
    send_error(res, 422, "language_not_read",
               "Quibra does not read spoken expenses in this language (" + code +
                   ") yet. Choose another spoken language in Settings, or add the expense by "
                   "hand with the pencil button.",
               {{"language", code}});
    return true;
  };
  if (not_read()) return;

  std::string id = tokens::random_token(4);
  // This first text for timings is what the log shows when hear took a queued transcript; the
  // other successful paths overwrite it.
  std::string heard, timings = "decode 0ms, recognition 0ms (queued transcript)";
  if (!hear(id, caller->user_id, started, *request, res, heard, timings)) return;
  // The service may have heard a language the request left open.
  if (not_read()) return;
  // Extraction gets the bare code rather than the client's spelling of the language, or an empty
  // text when none is known.
  request->language = transcription::language_code(request->language);

  auto t = Clock::now();
  // Replacements come before extraction, so a corrected word counts when the items are read. The
  // client is shown this corrected transcript, not the raw one.
  std::string transcript = apply_replacements(heard, request->corrections);
  std::vector<Item> items = request->is_correction ? apply_correction(transcript, *request, today())
                                                   : extract_items(transcript, *request, today());
  long extract_ms = ms_since(t);

  // Starting from an explicit array makes a sentence without items answer [] rather than null.
  json expenses = json::array();
  for (const auto& it : items) expenses.push_back(to_json(it));
  http::send_json(res, 200, {{"transcript", transcript}, {"expenses", expenses}});
  // Logged after the answer is handed over: timings and the number of items, but not what was
  // said.
  http::log_line("INFO", "ai",
                 "request " + id + (request->is_correction ? " (correction)" : "") + ": " +
                     timings + ", extraction " + std::to_string(extract_ms) + "ms, " +
                     std::to_string(items.size()) + " item(s), " +
                     std::to_string(ms_since(started)) + "ms in all");
}

}  // namespace quibra::ai
