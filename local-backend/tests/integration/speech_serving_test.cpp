// The speech model served under real conditions: the backend fetches whisper-tiny from a hub
// of this test's own on loopback (which holds the weights back until the test lets them go)
// into an empty cache, answers recordings with speech_preparing meanwhile, then hears them;
// one user's burst of recordings is bounded without holding back another user.
#include <openssl/sha.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <thread>

#include "../ai_fixture.hpp"
#include "harness.hpp"
#include "models/hub.hpp"

using namespace harness;
using nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string sha256_hex(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  std::string hex;
  char two[3];
  for (unsigned char b : digest) {
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return hex;
}

// whisper-tiny's files (from the cache ctest's fixture filled) served as the hub serves
// them, the weights trickling until `release`.
class HeldHub {
 public:
  HeldHub() {
    auto source = quibra::models::model_folder("openai/whisper-tiny",
                                               quibra::models::hub_settings_from_environment());
    if (!source) {
      std::fprintf(stderr, "whisper-tiny is not in the cache: %s\n",
                   source.error().message.c_str());
      std::exit(1);
    }
    for (const auto& f : quibra::models::whisper_files())
      if (fs::exists(*source / f.name)) files_[f.name] = read_all(*source / f.name);
    weights_sha_ = sha256_hex(files_["model.safetensors"]);
    server_.Get(R"(/openai/whisper-tiny/resolve/main/(.+))",
                [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~HeldHub() {
    release();
    server_.stop();
    thread_.join();
  }
  std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void release() { released_ = true; }

 private:
  void answer(const httplib::Request& req, httplib::Response& res) {
    auto found = files_.find(req.matches[1]);
    if (found == files_.end()) {
      res.status = 404;
      return;
    }
    const bool weights = found->first == "model.safetensors";
    res.set_header("x-repo-commit", "0000000000000000000000000000000000000001");
    res.set_header(
        "ETag", "\"" + (weights ? weights_sha_ : sha256_hex(found->second).substr(0, 40)) + "\"");
    if (req.method == "HEAD") {
      res.set_header("Content-Length", std::to_string(found->second.size()));
      return;
    }
    const std::string* body = &found->second;
    res.set_content_provider(
        body->size(), "application/octet-stream",
        [this, body, weights](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          std::size_t n = std::min<std::size_t>(length, 1 << 20);
          // Held: a few bytes at a time, enough that the fetch never counts as stalled.
          if (weights && offset >= (1u << 20) && !released_) {
            std::this_thread::sleep_for(100ms);
            n = std::min<std::size_t>(n, 300);
          }
          sink.write(body->data() + offset, n);
          return true;
        });
  }

  std::map<std::string, std::string> files_;
  std::string weights_sha_;
  std::atomic<bool> released_{false};
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// Set up before the shared environment starts the backend, which inherits these settings.
struct Setting {
  HeldHub hub;
  std::string cache = "/tmp/quibra-speech-serving-cache-" + std::to_string(::getpid());
  Setting() {
    setenv("HF_ENDPOINT", hub.endpoint().c_str(), 1);
    setenv("HF_HUB_CACHE", cache.c_str(), 1);
    setenv("QUIBRA_SPEECH_MODEL", "openai/whisper-tiny", 1);
    setenv("QUIBRA_SPEECH_WORKERS", "1", 1);
    // One thread: each recognition lasts long enough for a burst to arrive while it runs.
    setenv("QUIBRA_SPEECH_THREADS", "1", 1);
    setenv("QUIBRA_SPEECH_QUEUE_PER_USER", "2", 1);
    setenv("QUIBRA_TEST_WAIT_FOR_SPEECH", "0", 1);
    setenv("QUIBRA_AI_TODAY", "2026-03-04", 1);
  }
  ~Setting() { fs::remove_all(cache); }
};
Setting& setting() {
  static Setting* s = new Setting;
  return *s;
}
const bool kSet = (setting(), true);

std::string spoken(const std::string& text, double seconds) {
  static int n = 0;
  std::string base = data_dir() + "/serving" + std::to_string(++n);
  std::string cmd = "espeak-ng -v en-us -s 150 -w " + base + ".wav '" + text + "' && sox -V1 " +
                    base + ".wav -r 16000 -c 1 -b 16 " + base + "-padded.wav pad 0 " +
                    std::to_string(seconds) + " trim 0 " + std::to_string(seconds);
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return read_all(base + "-padded.wav");
}

Reply post(const std::string& audio, const std::string& bearer) {
  httplib::MultipartFormDataItems items = {{"audio", audio, "voice-expense.wav", "audio/wav"},
                                           {"provider", "groq_whisper", "", ""},
                                           {"wallets", ai_fixture::wallets().dump(), "", ""},
                                           {"categories", ai_fixture::categories().dump(), "", ""},
                                           {"currencies", ai_fixture::currencies().dump(), "", ""},
                                           {"dictionaryHints", "[]", "", ""},
                                           {"correctionMappings", "[]", "", ""},
                                           {"language", "en", "", ""}};
  httplib::Client c("127.0.0.1", kHttpPort);
  c.set_read_timeout(120, 0);
  auto r = c.Post("/functions/v1/ai-process",
                  {{"apikey", kKey}, {"Authorization", "Bearer " + bearer}}, items);
  Reply out;
  if (!r) return out;
  out.status = r->status;
  out.body = r->body;
  out.headers = r->headers;
  out.json = json::parse(r->body, nullptr, false);
  return out;
}

std::string speech_stage() {
  auto health = Api().raw_get("/health", {});
  return health.json.is_object() && health.json["speech"].is_object()
             ? health.json["speech"].value("stage", "")
             : "";
}

bool has_amount(const Reply& r, double amount) {
  if (r.status != 200 || !r.json["expenses"].is_array()) return false;
  for (const auto& e : r.json["expenses"])
    if (e.value("amount", 0.0) == amount) return true;
  return false;
}

}  // namespace

// One test: the states follow each other in one backend's life.
TEST(SpeechServing, PreparesInTheBackgroundThenHearsAndBoundsEachUsersBurst) {
  Session ann = sign_in(unique_email("ann"));
  Session bob = sign_in(unique_email("bob"));
  const std::string coffee = spoken("Coffee, 15 dirhams", 3);

  // Held: the model is still arriving; the server answers everything else meanwhile.
  for (int i = 0; i < 2; ++i) {
    auto r = post(coffee, ann.access_token);
    ASSERT_EQ(r.status, 503) << r.body;
    EXPECT_EQ(r.json.value("code", ""), "speech_preparing");
    double progress = r.json.value("progress", -1.0);
    EXPECT_GE(progress, 0.0);
    EXPECT_LT(progress, 1.0);
    EXPECT_GE(std::atoi(r.header("Retry-After").c_str()), 1) << r.body;
    EXPECT_GE(r.json.value("retryAfter", 0), 1);
    EXPECT_FALSE(r.json.value("error", "").empty());
  }
  EXPECT_EQ(speech_stage(), "fetching");
  EXPECT_EQ(Api(ann.access_token).get("/rest/v1/expenses?select=id").status, 200);

  setting().hub.release();
  for (int i = 0; i < 1200 && speech_stage() != "ready"; ++i) std::this_thread::sleep_for(100ms);
  ASSERT_EQ(speech_stage(), "ready");
  auto heard = post(coffee, ann.access_token);
  EXPECT_TRUE(has_amount(heard, 15)) << heard.body;

  // Ann sends five long recordings at once: two are hers to wait for, the rest come back
  // with a time to try again; Bob's one recording is heard all the same.
  const std::string long_one = spoken("Taxi, 35 dirhams", 12);
  std::vector<std::future<Reply>> burst;
  for (int i = 0; i < 5; ++i)
    burst.push_back(
        std::async(std::launch::async, [&] { return post(long_one, ann.access_token); }));
  std::this_thread::sleep_for(100ms);
  auto bobs = std::async(std::launch::async, [&] { return post(coffee, bob.access_token); });
  int answered = 0, refused = 0;
  for (auto& f : burst) {
    Reply r = f.get();
    if (r.status == 200) {
      ++answered;
      EXPECT_TRUE(has_amount(r, 35)) << r.body;
    } else {
      ++refused;
      EXPECT_EQ(r.status, 429) << r.body;
      EXPECT_EQ(r.json.value("code", ""), "speech_busy");
      EXPECT_GE(std::atoi(r.header("Retry-After").c_str()), 1);
    }
  }
  EXPECT_EQ(answered, 2);
  EXPECT_EQ(refused, 3);
  EXPECT_TRUE(has_amount(bobs.get(), 15));
}
