// Another user's REST reads while one user has 40 recordings hanging on a slow transcription
// service: p50 and p99 of the reads beside the same reads with nobody hanging, side by side in
// one run, once with the server as built and once with its limits on the service path opened
// (how it was before they existed). Starts its own backend on private ports, prints a table.
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../tests/ai_fixture.hpp"
#include "../tests/transcription_double.hpp"
#include "bench_util.hpp"
#include "core/settings.hpp"
#include "tokens/tokens.hpp"

namespace {

using namespace quibra::bench;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kHttpPort = 54407;
constexpr int kPgPort = 54408;
constexpr int kHanging = 40;
constexpr int kReads = 100;
constexpr int kWorkers = 32;  // the smallest pool the server sizes itself to
constexpr double kGoalMs = 100;

std::string token_for(const quibra::Settings& settings, const std::string& sub) {
  auto now = quibra::tokens::now_seconds();
  return quibra::tokens::sign_jwt({{"sub", sub},
                                   {"role", "authenticated"},
                                   {"aud", "authenticated"},
                                   {"iat", now},
                                   {"exp", now + 3600}},
                                  settings.jwt_secret);
}

struct Reads {
  double p50 = 0, p99 = 0, max = 0;
  int failed = 0;
};

// Each read on a connection of its own, as a new view opening does: a kept-alive connection
// keeps its worker, and would hide a server with none left to give.
Reads read_expenses(const std::string& key, const std::string& token) {
  const httplib::Headers headers = {{"apikey", key}, {"Authorization", "Bearer " + token}};
  std::vector<double> ms;
  Reads out;
  for (int i = 0; i < kReads; ++i) {
    auto t = Clock::now();
    httplib::Client client("127.0.0.1", kHttpPort);
    client.set_read_timeout(60, 0);
    auto r = client.Get("/rest/v1/expenses?select=*&deleted_at=is.null&order=date.desc", headers);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    if (!r || r->status != 200) ++out.failed;
  }
  out.p50 = percentile(ms, 0.5);
  out.p99 = percentile(ms, 0.99);
  out.max = *std::max_element(ms.begin(), ms.end());
  return out;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/quibra-shared-workers-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string data = tmpl;
  transcription_double::Service service;
  service.answer({200, "", {}, 4000ms});  // a service that takes 4 s for every recording

  quibra::Settings settings = quibra::settings_from_environment();
  const std::string hanging_user = token_for(settings, "6a1c3f0e-1d2b-4c5a-9e8f-0a1b2c3d4e5f");
  const std::string reader = token_for(settings, "0b6f3c1e-6a0d-4f51-8e0e-5b0c2f1d9a77");
  httplib::MultipartFormDataItems recording = {
      {"audio", std::string(4000, '\x42'), "voice-expense.webm", "audio/webm;codecs=opus"},
      {"provider", "groq_whisper", "", ""},
      {"wallets", ai_fixture::wallets().dump(), "", ""},
      {"categories", ai_fixture::categories().dump(), "", ""},
      {"currencies", ai_fixture::currencies().dump(), "", ""},
      {"dictionaryHints", "[]", "", ""},
      {"correctionMappings", "[]", "", ""},
      {"language", "en", "", ""}};

  std::printf("%-26s %9s %9s %9s %9s %9s %9s %9s  %s\n", "server", "alone p50", "p99", "max",
              "flood p50", "p99", "max", "max ratio", "goal");
  bool within = true;
  for (bool opened : {false, true}) {
    std::string env =
        "env QUIBRA_BACKEND_DATA=" + data + " QUIBRA_BACKEND_PORT=" + std::to_string(kHttpPort) +
        " QUIBRA_PG_PORT=" + std::to_string(kPgPort) +
        " QUIBRA_BACKEND_BIN=" QUIBRA_BACKEND_BIN " QUIBRA_HTTP_WORKERS=" +
        std::to_string(kWorkers) +
        " QUIBRA_GROQ_API_KEY=bench-key QUIBRA_TRANSCRIPTION_TIMEOUT_MS=8000"
        " QUIBRA_GROQ_BASE_URL=" +
        service.whisper_url() +
        (opened ? " QUIBRA_AI_SERVICE_PER_USER=1000 QUIBRA_AI_SERVICE_WORKERS=1000" : "") + " ";
    int status = 0;
    std::string said = shell(env + QUIBRA_BACKENDCTL " start 2>&1", &status);
    if (status != 0) {
      std::fprintf(stderr, "%s", said.c_str());
      shell(env + QUIBRA_BACKENDCTL " stop 2>&1");
      std::filesystem::remove_all(data);
      return 1;
    }
    read_expenses(settings.publishable_key, reader);  // warm up
    Reads alone = read_expenses(settings.publishable_key, reader);

    std::vector<std::thread> flood;
    for (int i = 0; i < kHanging; ++i)
      flood.emplace_back([&] {
        httplib::Client c("127.0.0.1", kHttpPort);
        c.set_read_timeout(60, 0);
        auto r = c.Post(
            "/functions/v1/ai-process",
            {{"apikey", settings.publishable_key}, {"Authorization", "Bearer " + hanging_user}},
            recording);
        if (!r) std::fprintf(stderr, "a recording got no answer\n");
      });
    std::this_thread::sleep_for(300ms);  // the recordings are on their way to the service
    Reads flooded = read_expenses(settings.publishable_key, reader);
    for (auto& t : flood) t.join();
    shell(env + QUIBRA_BACKENDCTL " stop 2>&1");

    // Sequential reads queue behind the hanging recordings once: the first one waits, so the
    // slowest read is the figure, beside the p99.
    bool ok = flooded.failed == 0 && flooded.max < kGoalMs;
    if (!opened) within = ok;
    std::printf("%-26s %7.1fms %7.1fms %7.1fms %7.1fms %7.1fms %7.1fms %8.1fx  %s\n",
                opened ? "limits opened (as before)" : "as built", alone.p50, alone.p99, alone.max,
                flooded.p50, flooded.p99, flooded.max, flooded.max / alone.max,
                opened ? "(reference)" : (ok ? "within 100 ms" : "OVER 100 ms"));
  }
  std::printf(
      "\nalone: %d REST reads of one user's expenses, one after another, each on a new "
      "connection;\n"
      "flood: the same reads while another user has %d recordings waiting on a service that\n"
      "answers after 4 s.\n"
      "The server has %d HTTP workers in both runs; max ratio = flood max / alone max.\n",
      kReads, kHanging, kWorkers);
  std::filesystem::remove_all(data);
  return within ? 0 : 2;
}
