#include "ai/service.hpp"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ai/decode.hpp"
#include "ai/extract.hpp"
#include "ai/recognizer.hpp"
#include "ai/request.hpp"
#include "auth/caller.hpp"
#include "tokens/tokens.hpp"

namespace quibra::ai {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// 30 s of 48 kHz stereo 32-bit float WAV is 11.5 MB; nothing the panel records comes near.
constexpr std::size_t kMaxBodyBytes = 12 * 1024 * 1024;
constexpr double kMaxSeconds = 35;

void send_error(httplib::Response& res, int status, const std::string& message) {
  http::send_json(res, status, {{"error", message}});
}

long ms_since(Clock::time_point t) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

}  // namespace

Result<Options, std::string> options_from_environment() {
  Options o;
  const char* queue = std::getenv("QUIBRA_AI_QUEUE_DIR");
  const char* today = std::getenv("QUIBRA_AI_TODAY");
  const char* model = std::getenv("QUIBRA_AI_MODEL_DIR");
  if (queue && *queue) o.transcript_queue_dir = queue;
  if (today && *today) o.fixed_today = today;
  if (model && *model) o.model_dir = model;
#ifdef QUIBRA_RELEASE
  if (!o.transcript_queue_dir.empty() || !o.fixed_today.empty())
    return fail(
        std::string("QUIBRA_AI_QUEUE_DIR and QUIBRA_AI_TODAY are for development builds only"));
#endif
  if (!o.fixed_today.empty()) {
    int y, m, d;
    if (o.fixed_today.size() != 10 ||
        std::sscanf(o.fixed_today.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3)
      return fail("QUIBRA_AI_TODAY must be a day such as 2026-03-04, not " + o.fixed_today);
  }
  return o;
}

Service::Service(const Settings& settings, Options options)
    : settings_(settings),
      options_(std::move(options)),
      recognizer_(std::make_unique<Recognizer>(options_.model_dir)) {}

Service::~Service() = default;

void Service::add_routes(http::Router& router) {
  router.add("POST", "/functions/v1/ai-process", http::Access::api_key,
             [this](const httplib::Request& req, httplib::Response& res) {
               try {
                 handle(req, res);
               } catch (const std::exception& e) {
                 http::log_line("ERROR", "ai", std::string("unexpected failure: ") + e.what());
                 send_error(res, 500, "The recording could not be processed");
               }
             });
}

std::string Service::today() const {
  if (!options_.fixed_today.empty()) return options_.fixed_today;
  // The user's own day: this server runs on the user's machine.
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// Oldest first; claiming by rename keeps two requests from taking the same file.
std::optional<std::string> Service::next_queued_transcript() {
  namespace fs = std::filesystem;
  if (options_.transcript_queue_dir.empty()) return std::nullopt;
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(options_.transcript_queue_dir, ec))
    if (e.is_regular_file() && e.path().extension() == ".txt") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    fs::path claimed = f;
    claimed.replace_extension(".taken");
    fs::rename(f, claimed, ec);
    if (ec) continue;
    std::ifstream in(claimed, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    fs::remove(claimed, ec);
    return text.str();
  }
  return std::nullopt;
}

void Service::handle(const httplib::Request& req, httplib::Response& res) {
  auto started = Clock::now();
  auto caller = auth::identify(req, settings_);
  if (!caller)
    return send_error(res, 401,
                      std::string("Invalid access token: ") + tokens::describe(caller.error()));
  if (!caller->signed_in()) return send_error(res, 401, "Sign in to process recordings");

  std::size_t size = req.body.size();
  for (const auto& [name, part] : req.files) size += part.content.size();
  if (size > kMaxBodyBytes) return send_error(res, 400, "The recording is too large");
  if (!req.is_multipart_form_data())
    return send_error(res, 400, "Send the recording as multipart form data");

  std::multimap<std::string, Part> parts;
  for (const auto& [name, f] : req.files)
    parts.emplace(name, Part{f.content, f.filename, f.content_type});
  auto request = parse_request(parts);
  if (!request) return send_error(res, 400, request.error());

  std::string id = tokens::random_token(4);
  long decode_ms = 0, recognise_ms = 0;
  std::string heard;
  if (auto queued = next_queued_transcript()) {
    heard = *queued;
  } else {
    auto t = Clock::now();
    auto pcm = decode_to_pcm16k(request->audio.content, kMaxSeconds);
    decode_ms = ms_since(t);
    if (!pcm) {
      http::log_line(
          "INFO", "ai",
          "request " + id + ": " + pcm.error() + " (" + std::to_string(decode_ms) + "ms)");
      return send_error(res, 400, pcm.error());
    }
    t = Clock::now();
    auto text = recognizer_->transcribe(*pcm, *request);
    recognise_ms = ms_since(t);
    if (!text) {
      http::log_line("ERROR", "ai", "request " + id + ": " + text.error());
      return send_error(res, 500, "Speech recognition is not available: " + text.error());
    }
    heard = *text;
  }

  auto t = Clock::now();
  std::string transcript = apply_replacements(heard, request->corrections);
  std::vector<Item> items = request->is_correction ? apply_correction(transcript, *request, today())
                                                   : extract_items(transcript, *request, today());
  long extract_ms = ms_since(t);

  json expenses = json::array();
  for (const auto& it : items) expenses.push_back(to_json(it));
  http::send_json(res, 200, {{"transcript", transcript}, {"expenses", expenses}});
  http::log_line("INFO", "ai",
                 "request " + id + (request->is_correction ? " (correction)" : "") + ": decode " +
                     std::to_string(decode_ms) + "ms, recognition " + std::to_string(recognise_ms) +
                     "ms, extraction " + std::to_string(extract_ms) + "ms, " +
                     std::to_string(items.size()) + " item(s), " +
                     std::to_string(ms_since(started)) + "ms in all");
}

}  // namespace quibra::ai
