// What ai-process adds on top of a transcription service's answer, for a 30-second
// recording: the panel's form posted to ai-process (which sends it on to the service and
// reads the transcript) beside the same recording posted straight to the service, side by
// side in one run. The service is a stand-in on loopback answering at once, so the
// difference is ours alone: receiving the form, the second upload, reading the answer and
// extraction. Starts its own backend on private ports, prints a table, exits.
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/ai_fixture.hpp"
#include "../tests/transcription_double.hpp"
#include "bench_util.hpp"
#include "core/settings.hpp"
#include "tokens/tokens.hpp"

namespace {

using namespace quibra::bench;

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// The backend listens here for HTTP and 54404 goes to its database setting. ai_storm.cpp has 54405
// and 54406, so the two benchmarks ask for different ports.
constexpr int kHttpPort = 54403;
constexpr int kPgPort = 54404;
constexpr int kRounds = 40;
// Held against the overhead, the gap between the two medians, and not against the whole time
// through ai-process. Exactly 50 ms still counts as within.
constexpr double kGoalMs = 50;

// The server logs each request's service time and its whole time in the handler; their
// difference is the handler's own work, receiving the form's body included (the handler
// reads it), the request's headers not.
std::vector<double> handler_overheads(const std::string& log_path, const std::string& provider,
                                      std::size_t last) {
  // A log that can't be opened makes the first getline fail, so the result is empty and main
  // prints -1 in the handler column.
  std::ifstream in(log_path);
  std::vector<double> all;
  std::string line;
  // The trailing space matters: it makes the service time begin exactly at the tag's end, where
  // atof starts to read.
  const std::string tag = ": " + provider + " ";
  while (std::getline(in, line)) {
    auto at = line.find(tag);
    // Both marks must be on the line, since the subtraction below needs the service time and the
    // whole time of the same request.
    auto whole = line.find("ms in all");
    if (at == std::string::npos || whole == std::string::npos) continue;
    double service = std::atof(line.c_str() + at + tag.size());
    // Searching back from the character before "ms in all" finds the space in front of the whole
    // time, so that number must touch its "ms". With a service time of 3.2 and "8.7ms in all", the
    // value stored is 8.7 - 3.2 = 5.5.
    auto start = line.rfind(' ', whole - 1);
    all.push_back(std::atof(line.c_str() + start + 1) - service);
  }
  // The log grows through the whole run, so it also holds the warm-up rounds and the provider's
  // earlier format. With one matching line per request, the second format sees 86 lines, drops the
  // first 46 and keeps its own 40.
  if (all.size() > last) all.erase(all.begin(), all.end() - static_cast<long>(last));
  return all;
}

// One encoding of the same recording. The file name and type are sent with the audio part on both
// routes, so the two posts carry identical audio parts.
struct Format {
  const char* name;
  std::string bytes;
  const char* filename;
  const char* type;
};

}  // namespace

int main() {
  // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/quibra-ai-service-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string data = tmpl;

  // Has to live until the last request, because the backend is started with this object's URLs and
  // the direct client posts to it too.
  transcription_double::Service service;
  // Also spoken by espeak-ng below, inside single quotes of a shell command, so an apostrophe here
  // would end the quoting. It names one amount, which is what the check for a single expense
  // relies on.
  const std::string transcript = "Taxi to work this morning, 35 dirhams, transport";
  service.says(transcript, "English", "eng");

  // A prefix for both the start and the stop command, so that both address the same data directory
  // and ports. It ends in a space because the command is appended directly.
  const std::string env =
      "env QUIBRA_BACKEND_DATA=" + data + " QUIBRA_BACKEND_PORT=" + std::to_string(kHttpPort) +
      " QUIBRA_PG_PORT=" + std::to_string(kPgPort) +
      " QUIBRA_BACKEND_BIN=" QUIBRA_BACKEND_BIN
      " QUIBRA_GROQ_API_KEY=bench-key"
      " QUIBRA_ELEVENLABS_API_KEY=bench-key QUIBRA_GROQ_BASE_URL=" +
      service.whisper_url() + " QUIBRA_ELEVENLABS_BASE_URL=" + service.scribe_url() + " ";
  int status = 0;
  std::string said = shell(env + QUIBRA_BACKENDCTL " start 2>&1", &status);
  // The backend is stopped before its data directory is removed, as it would otherwise lose its
  // files while running. Every return after this point calls it first, including the one for a
  // failed start.
  auto stop = [&] {
    shell(env + QUIBRA_BACKENDCTL " stop 2>&1");
    std::filesystem::remove_all(data);
  };
  if (status != 0) {
    std::fprintf(stderr, "%s", said.c_str());
    stop();
    return 1;
  }

  // A sentence, then quiet up to 30 s: the length of the longest recording the panel makes.
  shell("espeak-ng -v en-us -w " + data + "/said.wav '" + transcript + "' && sox -V1 " + data +
        "/said.wav -r 48000 -c 1 -b 16 " + data +
        "/30s.wav pad 0 30 trim 0 30 && opusenc --quiet " + data + "/30s.wav " + data + "/30s.ogg");
  // Read only after the shell command has written both files. The wav is 48000 samples of 2 bytes
  // for 30 s, about 2.88 MB, so it shows the cost of a large upload beside the compressed one.
  std::vector<Format> formats = {
      {"ogg/opus 30 s", bytes_of(data + "/30s.ogg"), "voice-expense.ogg", "audio/ogg;codecs=opus"},
      {"wav 48k 30 s", bytes_of(data + "/30s.wav"), "voice-expense.m4a", "audio/wav"},
  };

  // Reads the bench's own environment; the assignments in env reach only the commands they are put
  // before.
  quibra::Settings settings = quibra::settings_from_environment();
  auto now = quibra::tokens::now_seconds();
  // Signed once and used for every request, so the whole run has to fit in the hour before it
  // expires.
  const std::string token =
      quibra::tokens::sign_jwt({{"sub", "0b6f3c1e-6a0d-4f51-8e0e-5b0c2f1d9a77"},
                                {"role", "authenticated"},
                                {"aud", "authenticated"},
                                {"iat", now},
                                {"exp", now + 3600}},
                               settings.jwt_secret);
  httplib::Client backend("127.0.0.1", kHttpPort);
  backend.set_read_timeout(60, 0);
  const httplib::Headers headers = {{"apikey", settings.publishable_key},
                                    {"Authorization", "Bearer " + token}};
  // The port follows the last colon of the base URL; rfind passes over the one in the scheme.
  httplib::Client direct("127.0.0.1",
                         std::stoi(service.base().substr(service.base().rfind(':') + 1)));
  direct.set_read_timeout(60, 0);

  std::printf("%-18s %-8s %8s %8s %8s %8s %9s %7s %8s  %s\n", "provider", "bytes", "direct", "p90",
              "via us", "p90", "overhead", "ratio", "handler", "goal");
  bool all_within = true;
  for (const char* provider : {"groq_whisper", "elevenlabs_scribe"}) {
    // Compared as a std::string because == on two char pointers would compare addresses.
    const bool scribe = std::string(provider) == "elevenlabs_scribe";
    for (const auto& f : formats) {
      // Built outside the timed rounds, so dumping the fixtures to JSON isn't counted.
      httplib::MultipartFormDataItems panel = {
          {"audio", f.bytes, f.filename, f.type},
          {"provider", provider, "", ""},
          {"wallets", ai_fixture::wallets().dump(), "", ""},
          {"categories", ai_fixture::categories().dump(), "", ""},
          {"currencies", ai_fixture::currencies().dump(), "", ""},
          {"dictionaryHints", R"(["Marjane","Careem"])", "", ""},
          {"correctionMappings", "[]", "", ""},
          {"language", "en", "", ""}};
      // What ai-process itself sends the service, posted by the bench instead.
      httplib::MultipartFormDataItems own =
          scribe ? httplib::MultipartFormDataItems{{"file", f.bytes, f.filename, f.type},
                                                   {"model_id", "scribe_v1", "", ""},
                                                   {"language_code", "en", "", ""}}
                 : httplib::MultipartFormDataItems{{"file", f.bytes, f.filename, f.type},
                                                   {"model", "whisper-large-v3-turbo", "", ""},
                                                   {"language", "en", "", ""},
                                                   {"prompt", "Marjane, Careem", "", ""},
                                                   {"response_format", "verbose_json", "", ""},
                                                   {"temperature", "0", "", ""}};
      const std::string path = scribe ? "/v1/speech-to-text" : "/openai/v1/audio/transcriptions";
      const httplib::Headers key = {
          {scribe ? "xi-api-key" : "Authorization", scribe ? "bench-key" : "Bearer bench-key"}};
      std::vector<double> straight, through;
      // Rounds -3 to -1 send both requests but store nothing. Each round posts directly and then
      // through the backend, so a slow spell of the machine touches both series.
      for (int round = -3; round < kRounds; ++round) {  // three rounds to warm up
        auto t = Clock::now();
        auto a = direct.Post(path, key, own);
        double d = ms_since(t);
        t = Clock::now();
        auto b = backend.Post("/functions/v1/ai-process", headers, panel);
        double v = ms_since(t);
        if (!a || a->status != 200 || !b || b->status != 200) {
          std::fprintf(stderr, "%s %s: a request failed: %s\n", provider, f.name,
                       b ? b->body.c_str() : "no answer");
          stop();
          return 1;
        }
        // Checked once per provider and format, after both timings are taken, so the parsing costs
        // the figures nothing. It proves that extraction really ran.
        if (round == 0 && json::parse(b->body)["expenses"].size() != 1) {
          std::fprintf(stderr, "%s %s: no item from the transcript: %s\n", provider, f.name,
                       b->body.c_str());
          stop();
          return 1;
        }
        // The comma keeps both pushes under the one condition, so the two series stay equally
        // long.
        if (round >= 0) straight.push_back(d), through.push_back(v);
      }
      double d50 = percentile(straight, 0.5), v50 = percentile(through, 0.5);
      // A difference of medians, not the median of per-round differences: 4 ms direct and 11 ms
      // through gives 7 ms.
      double overhead = v50 - d50;
      // One combination over the goal keeps this false for the rest of the run, while the
      // remaining rows are still measured and printed.
      all_within = all_within && overhead <= kGoalMs;
      auto handler = handler_overheads(data + "/logs/backend.log", provider, kRounds);
      std::printf("%-18s %-8zu %6.1fms %6.1fms %6.1fms %6.1fms %7.1fms %6.2fx %6.1fms  %s (%s)\n",
                  provider, f.bytes.size(), d50, percentile(straight, 0.9), v50,
                  percentile(through, 0.9), overhead, v50 / d50,
                  handler.empty() ? -1.0 : percentile(handler, 0.5),
                  overhead <= kGoalMs ? "within 50 ms" : "OVER 50 ms", f.name);
    }
  }
  std::printf(
      "\ndirect: the same recording posted straight to the service (its answer alone);\n"
      "via us: the panel's form posted to ai-process; overhead = median(via us) - median(direct);\n"
      "ratio = median(via us) / median(direct); handler = median of the server's own time in\n"
      "ai-process minus its wait for the service (from its log): receiving the body included.\n"
      "Medians of %d rounds each, interleaved.\n",
      kRounds);
  stop();
  // 0 means every combination met the goal and 2 that at least one did not; 1 is kept for runs
  // that could not be completed.
  return all_within ? 0 : 2;
}
