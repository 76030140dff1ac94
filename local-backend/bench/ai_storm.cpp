// A storm of recordings heard on this machine: 24 recordings of 3 s from 3 users at once,
// while a 4th user reads expenses over REST. Every recording must come back with its own
// amount; the reads' latency is printed beside the same reads on an idle server, in one run.
// Starts its own backend on private ports with the speech model of QUIBRA_SPEECH_MODEL
// (the server's default when unset), prints a table, exits.
#include <httplib.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/ai_fixture.hpp"
#include "bench_util.hpp"
#include "core/settings.hpp"
#include "tokens/tokens.hpp"

namespace {

using namespace quibra::bench;

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kHttpPort = 54405;
constexpr int kPgPort = 54406;
constexpr int kUsers = 3;
// Also the index range into the sentences and recordings in main, which have eight entries. A
// larger value needs more sentences, or the senders would read past the end.
constexpr int kPerUser = 8;
// A limit on the 99th percentile of the reads during the storm, and a strict one: exactly 100 ms
// misses it.
constexpr double kReadGoalMs = 100;

// The user id becomes the token's subject, which is how the bench poses as several users. A token
// lasts one hour from the moment it is signed.
std::string token_for(const std::string& user, const quibra::Settings& settings) {
  auto now = quibra::tokens::now_seconds();
  return quibra::tokens::sign_jwt({{"sub", user},
                                   {"role", "authenticated"},
                                   {"aud", "authenticated"},
                                   {"iat", now},
                                   {"exp", now + 3600}},
                                  settings.jwt_secret);
}

// A 4th user's reads, one after another, until told to stop.
struct Reader {
  httplib::Headers headers;
  // Atomic because main sets it while the reading thread tests it. The latencies and the failure
  // count have no such protection, so main may read them only after joining the thread.
  std::atomic<bool> stop{false};
  std::vector<double> latencies;
  int failures = 0;

  // Sends the next read only once the last has been answered and 10 ms have passed, so a slower
  // server also yields fewer samples. The count printed as n shows how many there were.
  void run() {
    httplib::Client rest("127.0.0.1", kHttpPort);
    rest.set_read_timeout(30, 0);
    // Tested between requests only, so a join after setting it can wait for one read to finish.
    while (!stop) {
      auto t = Clock::now();
      auto r = rest.Get("/rest/v1/expenses?select=*&order=date.desc&limit=50", headers);
      // Stored before the status is looked at, so failed reads count in the percentiles as well as
      // in failures.
      latencies.push_back(ms_since(t));
      if (!r || r->status != 200) ++failures;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
};

// The outcome of one recording after any repeats. A status of 0 means no HTTP answer came back,
// and the time includes the waits between attempts.
struct Heard {
  int status = 0;
  double ms = 0;
  bool right = false;
  std::string body;
};

}  // namespace

int main() {
  char tmpl[] = "/tmp/quibra-ai-storm-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string data = tmpl;
  // Used only in the printed report; null when the variable is unset.
  const char* model = std::getenv("QUIBRA_SPEECH_MODEL");
  const std::string env = "env QUIBRA_BACKEND_DATA=" + data +
                          " QUIBRA_BACKEND_PORT=" + std::to_string(kHttpPort) +
                          " QUIBRA_PG_PORT=" + std::to_string(kPgPort) +
                          " QUIBRA_BACKEND_BIN=" QUIBRA_BACKEND_BIN " QUIBRA_AI_TODAY=2026-03-04 ";
  int status = 0;
  std::string said = shell(env + QUIBRA_BACKENDCTL " start 2>&1", &status);
  // Stops the backend before deleting the directory it works in. It also runs after a failed
  // start, so the temporary directory doesn't stay behind.
  auto stop = [&] {
    shell(env + QUIBRA_BACKENDCTL " stop 2>&1");
    std::filesystem::remove_all(data);
  };
  if (status != 0) {
    std::fprintf(stderr, "%s", said.c_str());
    stop();
    return 1;
  }

  httplib::Client probe("127.0.0.1", kHttpPort);
  json speech;
  // 6000 polls with 100 ms between them make 600 s, plus the time of the requests themselves.
  for (int i = 0; i < 6000; ++i) {  // up to 10 minutes for a first download
    auto h = probe.Get("/health");
    if (h && h->status == 200)
      speech = json::parse(h->body, nullptr, false).value("speech", json());
    // Until a health answer has carried a speech object the stage is empty, which matches none of
    // the cases below and keeps the loop polling.
    std::string stage = speech.is_object() ? speech.value("stage", "") : "";
    if (stage == "ready") break;
    // Both stages end the run at once, since without a working model no recording could be heard.
    if (stage == "failed" || stage == "off") {
      std::fprintf(stderr, "the speech model is not usable: %s\n", speech.dump().c_str());
      stop();
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  // Eight sentences, each padded to 3 s, each with its own amount.
  const std::vector<std::pair<std::string, int>> sentences = {
      {"Coffee, 12 dirhams", 12},    {"Taxi, 35 dirhams", 35},   {"Lunch, 48 dirhams", 48},
      {"Groceries, 90 dollars", 90}, {"Pharmacy, 27 euros", 27}, {"Breakfast, 22 dollars", 22},
      {"Dinner, 64 dollars", 64},    {"Parking, 15 dirhams", 15}};
  std::vector<std::string> recordings;
  for (std::size_t i = 0; i < sentences.size(); ++i) {
    const std::string base = data + "/said" + std::to_string(i);
    // Padding adds 3 s of silence and trimming cuts to 3 s, so each recording has the same length
    // however long the speech was. At 16000 samples of 2 bytes that is 96000 bytes of sound. The
    // sentence sits in single quotes, so it must hold no apostrophe.
    shell("espeak-ng -v en-us -s 150 -w " + base + ".wav '" + sentences[i].first + "' && sox -V1 " +
          base + ".wav -r 16000 -c 1 -b 16 " + base + "-3s.wav pad 0 3 trim 0 3");
    recordings.push_back(bytes_of(base + "-3s.wav"));
  }

  const quibra::Settings settings = quibra::settings_from_environment();
  auto form = [&](std::size_t i) {
    return httplib::MultipartFormDataItems{
        {"audio", recordings[i], "voice-expense.wav", "audio/wav"},
        {"provider", "groq_whisper", "", ""},
        {"wallets", ai_fixture::wallets().dump(), "", ""},
        {"categories", ai_fixture::categories().dump(), "", ""},
        {"currencies", ai_fixture::currencies().dump(), "", ""},
        {"dictionaryHints", "[]", "", ""},
        {"correctionMappings", "[]", "", ""},
        {"language", "en", "", ""}};
  };
  // Called from many threads at once, so each call makes its own client and only reads what it
  // captures. The index picks both the recording to send and the amount expected back.
  auto post = [&](const std::string& token, std::size_t i) {
    httplib::Client c("127.0.0.1", kHttpPort);
    c.set_read_timeout(300, 0);
    httplib::Headers headers = {{"apikey", settings.publishable_key},
                                {"Authorization", "Bearer " + token}};
    Heard out;
    // Started before the first attempt, so a refused recording's time covers its waits and
    // repeats, as its user would feel them.
    auto t = Clock::now();
    // A recording refused for a while (busy) is sent again after the wait the answer names.
    for (int attempt = 0; attempt < 20; ++attempt) {
      auto r = c.Post("/functions/v1/ai-process", headers, form(i));
      out.status = r ? r->status : 0;
      out.body = r ? r->body : "no answer";
      // Only 429 and 503 are tried again; a success, another error or a lost connection ends the
      // loop.
      if (!r || (r->status != 429 && r->status != 503)) break;
      // atoi gives 0 for a missing or non-numeric header, and the floor of 1 then prevents an
      // immediate retry. "Retry-After: 5" waits 5 s.
      int wait = std::max(1, std::atoi(r->get_header_value("Retry-After").c_str()));
      std::this_thread::sleep_for(std::chrono::seconds(wait));
    }
    out.ms = ms_since(t);
    // Parsed without exceptions, so text such as "no answer" merely fails the is_object test and
    // the recording counts as not right.
    json answer = json::parse(out.body, nullptr, false);
    if (out.status == 200 && answer.is_object() && answer["expenses"].is_array())
      for (const auto& e : answer["expenses"])
        if (e.value("amount", 0.0) == sentences[i].second) out.right = true;
    return out;
  };

  const std::string reader_user = "4d6f3c1e-6a0d-4f51-8e0e-5b0c2f1d9a70";
  // The reference: the same reads on an idle server, and one recording heard alone.
  Reader idle;
  idle.headers = {{"apikey", settings.publishable_key},
                  {"Authorization", "Bearer " + token_for(reader_user, settings)}};
  {
    std::thread t([&] { idle.run(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    idle.stop = true;
    // The join makes the idle latencies complete and free to read, and ends these reads before the
    // single recordings are timed.
    t.join();
  }
  // Sent one after another, each under a different user id, so none of them waits behind another
  // from this bench.
  std::vector<double> alone;
  for (std::size_t i = 0; i < sentences.size(); ++i)
    alone.push_back(
        post(token_for("5d6f3c1e-6a0d-4f51-8e0e-5b0c2f1d9a7" + std::to_string(i), settings), i).ms);

  // The storm.
  std::vector<Heard> heard(kUsers * kPerUser);
  Reader during;
  during.headers = {{"apikey", settings.publishable_key},
                    {"Authorization", "Bearer " + token_for(reader_user, settings)}};
  std::thread reader_thread([&] { during.run(); });
  // Gives the reads a short head start, so they are already under way when the recordings arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto storm_started = Clock::now();
  std::vector<std::thread> senders;
  for (int u = 0; u < kUsers; ++u) {
    // Made anew for each user and gone when the iteration ends, while the senders live on; that is
    // why they capture the token, u and k by value.
    const std::string token =
        token_for("6d6f3c1e-6a0d-4f51-8e0e-5b0c2f1d9a7" + std::to_string(u), settings);
    for (int k = 0; k < kPerUser; ++k)
      senders.emplace_back([&, token, u, k] {
        // User 2's last recording lands in slot 2 * 8 + 7 = 23, the last of the 24.
        heard[static_cast<std::size_t>(u * kPerUser + k)] =
            post(token, static_cast<std::size_t>(k));
      });
  }
  for (auto& s : senders) s.join();
  double storm_ms = ms_since(storm_started);
  // Set only after every sender has finished, so the reads span the whole storm, retries included.
  during.stop = true;
  reader_thread.join();

  int right = 0, answered = 0;
  std::vector<double> latencies;
  for (const auto& h : heard) {
    // The comparison adds 1 or 0. A recording can be answered without being right, so the two
    // counts are kept apart.
    answered += h.status == 200;
    right += h.right;
    latencies.push_back(h.ms);
    if (!h.right) std::fprintf(stderr, "not heard right (%d): %s\n", h.status, h.body.c_str());
  }
  const double idle99 = percentile(idle.latencies, 0.99);
  const double storm99 = percentile(during.latencies, 0.99);
  std::printf("speech model: %s (%s)\n", model && *model ? model : "the server's default",
              speech.dump().c_str());
  std::printf("\n%-34s %10s %10s %10s %8s\n", "", "p50", "p99", "max", "n");
  std::printf("%-34s %8.1fms %8.1fms %8.1fms %8zu\n", "REST reads, idle server (reference)",
              percentile(idle.latencies, 0.5), idle99, percentile(idle.latencies, 1.0),
              idle.latencies.size());
  std::printf("%-34s %8.1fms %8.1fms %8.1fms %8zu\n", "REST reads during the storm",
              percentile(during.latencies, 0.5), storm99, percentile(during.latencies, 1.0),
              during.latencies.size());
  std::printf("%-34s %8.1fms %8s %8.1fms %8zu\n", "one recording alone (reference)",
              percentile(alone, 0.5), "", percentile(alone, 1.0), alone.size());
  std::printf("%-34s %8.1fms %8.1fms %8.1fms %8zu\n", "a recording in the storm",
              percentile(latencies, 0.5), percentile(latencies, 0.99), percentile(latencies, 1.0),
              latencies.size());
  std::printf(
      "\nstorm: %d recordings of 3 s from %d users at once, all answered in %.1f s; %d of %zu "
      "answered, %d with their own amount\n",
      kUsers * kPerUser, kUsers, storm_ms / 1000, answered, heard.size(), right);
  // The floor of 0.001 keeps the ratio from dividing by zero.
  std::printf(
      "REST p99 during the storm: %.1f ms, %.2fx the idle p99 (goal under %.0f ms); %d "
      "read(s) failed\n",
      storm99, storm99 / std::max(idle99, 0.001), kReadGoalMs, during.failures);
  stop();
  // Every recording right, the read goal met and no read failed: all three are needed for exit
  // code 0. A miss gives 2, and 1 means the bench couldn't get going.
  bool ok = right == kUsers * kPerUser && storm99 < kReadGoalMs && during.failures == 0;
  return ok ? 0 : 2;
}
