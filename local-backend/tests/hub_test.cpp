// The model fetcher against a small hub of our own on loopback, answering as the model hub
// does: HEAD and GET on /<repo>/resolve/main/<file>, x-repo-commit, an etag that is the
// sha256 of a large file, byte ranges.
#include "models/hub.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/sha.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "models/preparation.hpp"

namespace fs = std::filesystem;
using namespace quibra;
using namespace quibra::models;

namespace {

// Lowercase hex, as it serves both as the etag the hub sends and as the blob name expected in the
// cache.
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

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Names the snapshot folder and is what `refs/main` must hold after a fetch.
const char* kCommit = "169d4a4341b33bc18d8881c4b69c2e104e1cc0af";

// Only the type changes, so a "bert" config is refused for its type and not for a field it lacks.
std::string whisper_config(const std::string& type = "whisper") {
  return R"({"model_type": ")" + type +
         R"(", "d_model": 384, "encoder_layers": 4, "decoder_layers": 4,
             "num_mel_bins": 80, "vocab_size": 51865})";
}

// One repository, its files, and what the hub does wrong this time.
struct FakeHub {
  std::string repo = "openai/whisper-tiny";
  // Name to content. Tests change or erase entries before the fetch to arrange a faulty
  // repository.
  std::map<std::string, std::string> files;
  // Cut the weights' answer after this many bytes, for the first `cuts` GETs.
  std::size_t cut_after = 0;
  // Counted down once for each GET of the weights, so 1 spoils the first try only and 100 outlasts
  // the fetcher's patience.
  int cuts = 0;
  bool ignore_ranges = false;
  bool damage_weights = false;  // the bytes sent differ from the etag
  std::chrono::milliseconds delay_per_chunk{0};

  // Guards the two records below and the countdown of `cuts`, since the server answers on threads
  // of its own.
  std::mutex mutex;
  std::map<std::string, int> gets;
  std::vector<std::string> ranges_asked;

  httplib::Server server;
  std::thread thread;
  int port = 0;

  FakeHub() {
    // The fixed seed gives the same weights and the same checksum on each run. The 300000 bytes go
    // out in 19 chunks of at most 16384.
    std::mt19937 random(7);
    std::string weights(300000, '\0');
    for (auto& c : weights) c = static_cast<char>(random());
    files = {{"config.json", whisper_config()},
             {"generation_config.json", R"({"no_timestamps_token_id": 50363})"},
             {"vocab.json", R"({"!": 0})"},
             {"merges.txt", "#version: 0.2\n"},
             {"model.safetensors", weights}};
    // The pattern yields the repository and the file name. httplib sends HEAD requests through the
    // same handler, so `answer()` tells the two apart itself.
    server.Get(R"(/([^/]+/[^/]+)/resolve/main/(.+))",
               [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); });
    // The system picks a free port, known before the thread starts, so `endpoint()` is right at
    // once and tests can run side by side.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    // A stop before the loop runs would be lost, and the join would wait for ever.
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeHub() {
    // Stopping ends the listening loop; without it the join would not return.
    server.stop();
    thread.join();
  }

  std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port); }

  void answer(const httplib::Request& req, httplib::Response& res) {
    const std::string repo_asked = req.matches[1];
    const std::string name = req.matches[2];
    if (repo_asked != repo) {
      res.status = 401;  // what the hub says of a repository it does not have
      res.set_header("x-error-code", "RepoNotFound");
      return;
    }
    auto found = files.find(name);
    if (found == files.end()) {
      res.status = 404;
      res.set_header("x-error-code", "EntryNotFound");
      return;
    }
    const std::string& content = found->second;
    bool large = name == "model.safetensors";
    res.set_header("x-repo-commit", kCommit);
    // The weights get a full 64-digit sha256 that a download can be checked against. The other
    // files get 40 digits, the length of a git object id.
    res.set_header("ETag",
                   "\"" + (large ? sha256_hex(content) : sha256_hex(content).substr(0, 40)) + "\"");
    // Answered before anything is counted, so `gets` tells transfers of content only.
    if (req.method == "HEAD") {
      res.set_header("Content-Length", std::to_string(content.size()));
      return;
    }
    // Zero means a whole answer. It is settled once per request under the lock, so concurrent
    // requests cannot share one cut.
    int cut = 0;
    {
      std::lock_guard lock(mutex);
      ++gets[name];
      if (req.has_header("Range")) ranges_asked.push_back(req.get_header_value("Range"));
      if (large && cuts > 0) {
        --cuts;
        cut = static_cast<int>(cut_after);
      }
    }
    std::string body = content;
    // The etag was made from the undamaged content and the length stays the same, so only the
    // checksum can reveal this.
    if (large && damage_weights) body[body.size() / 2] ^= 0x55;
    // Each answer is cut `cut` bytes after where it starts.
    if (cut && !ignore_ranges && !req.ranges.empty() && req.ranges[0].first > 0)
      cut += static_cast<int>(req.ranges[0].first);
    // The provider below runs after this method has returned, so the body is owned by the lambdas
    // that send it.
    auto whole = std::make_shared<std::string>(std::move(body));
    auto delay = delay_per_chunk;
    auto send = [whole, cut, delay](std::size_t offset, std::size_t length,
                                    httplib::DataSink& sink) {
      // Returning false makes httplib drop the connection. With a cut at 100000, six full chunks
      // reach 98304, the next is trimmed to 1696 bytes, and the call after that ends here.
      if (cut && offset >= static_cast<std::size_t>(cut)) return false;
      std::size_t n = std::min<std::size_t>(length, 16384);
      if (cut) n = std::min(n, static_cast<std::size_t>(cut) - offset);
      if (delay.count()) std::this_thread::sleep_for(delay);
      sink.write(whole->data() + offset, n);
      return true;
    };
    if (ignore_ranges) {
      // A chunked answer cannot be cut to a range: the whole file comes, as from a server
      // that ignores Range.
      res.set_chunked_content_provider("application/octet-stream",
                                       [whole, send](std::size_t offset, httplib::DataSink& sink) {
                                         // A chunked answer carries no length, so its end has to
                                         // be declared.
                                         if (offset >= whole->size()) {
                                           sink.done();
                                           return true;
                                         }
                                         return send(offset, whole->size() - offset, sink);
                                       });
      return;
    }
    // The full length is announced, and the library answers a Range from it; a cut answer
    // then ends early, as a dropped connection does.
    res.set_content_provider(whole->size(), "application/octet-stream", send);
  }

  int gets_of(const std::string& name) {
    // Reading a name never asked for gives 0, as the map adds it on the spot.
    std::lock_guard lock(mutex);
    return gets[name];
  }
};

struct TempCache {
  // The random part keeps several caches of one test apart, such as a warm and a cold one.
  fs::path root = fs::temp_directory_path() / ("quibra-hub-test-" + std::to_string(::getpid()) +
                                               "-" + std::to_string(std::random_device{}()));
  TempCache() { fs::create_directories(root); }
  ~TempCache() { fs::remove_all(root); }
};

HubSettings settings_for(const FakeHub& hub, const TempCache& cache) {
  HubSettings s;
  s.endpoint = hub.endpoint();
  s.cache = cache.root;
  // Short limits, so that a test of a failing connection ends within seconds.
  s.connect_timeout_seconds = 2;
  s.stall_seconds = 5;
  return s;
}

// The hub's own cache layout: "models--", then the repository with its slash turned into "--".
fs::path repo_dir(const TempCache& cache) {
  return cache.root / "models--openai--whisper-tiny";
}

}  // namespace

TEST(ModelHub, FetchesIntoTheHubsCacheLayoutAndReusesIt) {
  FakeHub hub;
  TempCache cache;
  std::vector<FetchProgress> seen;
  auto folder = model_folder("openai/whisper-tiny", settings_for(hub, cache),
                             [&](const FetchProgress& p) { seen.push_back(p); });
  ASSERT_TRUE(folder) << folder.error().message;

  const fs::path snapshot = repo_dir(cache) / "snapshots" / kCommit;
  EXPECT_EQ(*folder, snapshot);
  // The ref is a plain text file with the commit, without a newline.
  EXPECT_EQ(read_all(repo_dir(cache) / "refs" / "main"), kCommit);
  const std::string sha = sha256_hex(hub.files["model.safetensors"]);
  // The link is relative and the content is stored under its checksum, so the cache still works
  // when its root is moved.
  EXPECT_EQ(fs::read_symlink(snapshot / "model.safetensors"), fs::path("../../blobs") / sha);
  EXPECT_EQ(read_all(snapshot / "model.safetensors"), hub.files["model.safetensors"]);
  EXPECT_EQ(read_all(snapshot / "config.json"), hub.files["config.json"]);
  // Files the repository does not have and the reader can do without are left out.
  EXPECT_FALSE(fs::exists(snapshot / "added_tokens.json"));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().done, seen.back().total);

  auto again = model_folder("openai/whisper-tiny", settings_for(hub, cache));
  ASSERT_TRUE(again) << again.error().message;
  // Counted over both calls: the second was answered from the cache.
  EXPECT_EQ(hub.gets_of("model.safetensors"), 1);
}

TEST(ModelHub, ResumesACutTransferWithARange) {
  FakeHub hub;
  // The first GET ends after 100000 bytes, and the second must ask for the rest from exactly
  // there. The first carries no range, so only one is recorded.
  hub.cut_after = 100000;
  hub.cuts = 1;
  TempCache cache;
  auto folder = model_folder("openai/whisper-tiny", settings_for(hub, cache));
  ASSERT_TRUE(folder) << folder.error().message;
  EXPECT_EQ(read_all(*folder / "model.safetensors"), hub.files["model.safetensors"]);
  ASSERT_EQ(hub.ranges_asked.size(), 1u);
  EXPECT_EQ(hub.ranges_asked[0], "bytes=100000-");
}

TEST(ModelHub, AServerThatIgnoresTheRangeStartsTheFileAgain) {
  FakeHub hub;
  hub.cut_after = 100000;
  hub.cuts = 1;
  hub.ignore_ranges = true;
  TempCache cache;
  auto folder = model_folder("openai/whisper-tiny", settings_for(hub, cache));
  ASSERT_TRUE(folder) << folder.error().message;
  // Adding the full answer to the 100000 bytes already kept would give 400000, so the partial file
  // has to be started afresh.
  EXPECT_EQ(read_all(*folder / "model.safetensors"), hub.files["model.safetensors"]);
}

TEST(ModelHub, ATransferCutEveryTimeIsTruncatedAndResumesOnTheNextRun) {
  FakeHub hub;
  // A resumed answer is cut 50000 bytes after its own start, so each try makes progress. Six tries
  // would complete the 300000 bytes: the fetcher must give up sooner for this test to hold.
  hub.cut_after = 50000;
  hub.cuts = 100;
  TempCache cache;
  auto folder = model_folder("openai/whisper-tiny", settings_for(hub, cache));
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().problem, FetchProblem::truncated);
  EXPECT_TRUE(is_passing(folder.error().problem));
  // Each try took up where the one before stopped; the next run goes on from there.
  const std::string sha = sha256_hex(hub.files["model.safetensors"]);
  const fs::path partial = repo_dir(cache) / "blobs" / (sha + ".incomplete");
  ASSERT_TRUE(fs::exists(partial));
  // More than one cut's worth proves that a later try added to the file instead of starting over.
  EXPECT_GT(fs::file_size(partial), 50000u);
  EXPECT_FALSE(fs::exists(repo_dir(cache) / "snapshots" / kCommit / "model.safetensors"));

  // The server now answers in full, and only the rest should be needed.
  hub.cuts = 0;
  auto resumed = model_folder("openai/whisper-tiny", settings_for(hub, cache));
  ASSERT_TRUE(resumed) << resumed.error().message;
  EXPECT_EQ(read_all(*resumed / "model.safetensors"), hub.files["model.safetensors"]);
}

TEST(ModelHub, ADamagedFileIsRefusedAndNotKept) {
  FakeHub hub;
  hub.damage_weights = true;
  TempCache cache;
  auto folder = model_folder("openai/whisper-tiny", settings_for(hub, cache));
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().problem, FetchProblem::corrupt);
  EXPECT_NE(folder.error().message.find("checksum"), std::string::npos);
  const std::string sha = sha256_hex(hub.files["model.safetensors"]);
  EXPECT_FALSE(fs::exists(repo_dir(cache) / "blobs" / sha));
  // A partial file left behind would make the next run resume on top of damaged bytes.
  EXPECT_FALSE(fs::exists(repo_dir(cache) / "blobs" / (sha + ".incomplete")));
}

TEST(ModelHub, EachRefusalHasItsOwnProblem) {
  struct Case {
    const char* what;
    std::string setting;
    // Run on the hub before the fetch; the cases that are wrong by name alone leave it untouched.
    std::function<void(FakeHub&)> arrange;
    FetchProblem problem;
  };
  const std::vector<Case> cases = {
      {"unknown repository", "openai/whisper-huge", [](FakeHub&) {}, FetchProblem::unknown_model},
      {"not a name", "openai/../../etc", [](FakeHub&) {}, FetchProblem::bad_name},
      {"another kind of model", "openai/whisper-tiny",
       [](FakeHub& h) { h.files["config.json"] = whisper_config("bert"); },
       FetchProblem::not_whisper},
      {"no tokenizer", "openai/whisper-tiny", [](FakeHub& h) { h.files.erase("vocab.json"); },
       FetchProblem::not_whisper},
      {"a config that is not JSON", "openai/whisper-tiny",
       [](FakeHub& h) { h.files["config.json"] = "{\"model_type\": "; }, FetchProblem::corrupt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new hub and cache for each case, so no file of an earlier one can answer for it and the
    // count of GETs starts at zero.
    FakeHub hub;
    c.arrange(hub);
    TempCache cache;
    auto folder = model_folder(c.setting, settings_for(hub, cache));
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().problem, c.problem) << folder.error().message;
    // Nothing as large as the weights is fetched for a model that cannot be used.
    EXPECT_EQ(hub.gets_of("model.safetensors"), 0);
  }
}

TEST(ModelHub, WithoutTheNetworkAWarmCacheIsUsedAndAColdOneSaysHowToFillIt) {
  TempCache cache;
  {
    FakeHub hub;
    // Fills the cache; the hub goes away with this block, and only the files remain.
    ASSERT_TRUE(model_folder("openai/whisper-tiny", settings_for(hub, cache)));
  }
  TempCache cold;
  HubSettings unreachable;
  unreachable.endpoint = "http://127.0.0.1:9";  // discard port: nothing listens
  unreachable.connect_timeout_seconds = 2;
  struct Case {
    const char* what;
    bool offline;
    // A reference, because a copied `TempCache` would delete the folder when it is destroyed.
    const TempCache& cache;
    // Empty when the fetch must succeed.
    std::optional<FetchProblem> problem;
  };
  const std::vector<Case> cases = {
      {"offline, warm", true, cache, std::nullopt},
      {"unreachable, warm", false, cache, std::nullopt},
      {"offline, cold", true, cold, FetchProblem::offline_not_cached},
      {"unreachable, cold", false, cold, FetchProblem::no_network},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HubSettings s = unreachable;
    s.offline = c.offline;
    s.cache = c.cache.root;
    auto folder = model_folder("openai/whisper-tiny", s);
    if (!c.problem) {
      ASSERT_TRUE(folder) << folder.error().message;
      // The path is the same as after a fetch with the network, commit included.
      EXPECT_EQ(*folder, repo_dir(cache) / "snapshots" / kCommit);
    } else {
      ASSERT_FALSE(folder);
      EXPECT_EQ(folder.error().problem, *c.problem);
      // An empty cache must come with advice on fetching, not just a refusal.
      EXPECT_NE(folder.error().message.find("fetch"), std::string::npos) << folder.error().message;
    }
  }
}

TEST(ModelHub, AFolderTheUserChoseIsCheckedAndUsedAsItIs) {
  TempCache cache;
  FakeHub hub;  // only as a source of the files
  const fs::path folder = cache.root / "my-model";
  fs::create_directories(folder);
  // The files lie directly in the folder, without the blobs and snapshots of the cache.
  for (const auto& [name, content] : hub.files) std::ofstream(folder / name) << content;
  auto used = model_folder(folder.string(), settings_for(hub, cache));
  ASSERT_TRUE(used) << used.error().message;
  EXPECT_EQ(*used, folder);
  // A path to an existing folder must not lead to any transfer, even with a hub that would answer.
  EXPECT_EQ(hub.gets_of("config.json"), 0);

  // An existing folder that lacks the weights is not a Whisper model, while a path that does not
  // exist is an unknown one: two different problems for the user.
  fs::remove(folder / "model.safetensors");
  auto lacking = model_folder(folder.string(), settings_for(hub, cache));
  ASSERT_FALSE(lacking);
  EXPECT_EQ(lacking.error().problem, FetchProblem::not_whisper);
  auto missing = model_folder((cache.root / "nowhere").string(), settings_for(hub, cache));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().problem, FetchProblem::unknown_model);
}

TEST(ModelPreparation, ReportsProgressWhileFetchingThenHandsOutTheLoadedModel) {
  FakeHub hub;
  hub.delay_per_chunk = std::chrono::milliseconds(40);  // 19 chunks: about 0.8 s
  TempCache cache;
  // The loader returns the text of the config as its "model", which shows that it was given the
  // finished folder without loading any weights.
  Preparation<std::string> preparation(
      "openai/whisper-tiny", settings_for(hub, cache),
      [](const fs::path& folder) -> Result<std::shared_ptr<const std::string>, std::string> {
        return std::make_shared<const std::string>(read_all(folder / "config.json"));
      });
  preparation.start();
  double highest_before_ready = 0;
  PreparationStatus status;
  // Polls for at most 10 s (400 × 25 ms), far longer than the delayed transfer takes.
  for (int i = 0; i < 400; ++i) {
    status = preparation.status();
    if (status.stage == Stage::ready || status.stage == Stage::failed) break;
    EXPECT_EQ(preparation.model(), nullptr);
    // Progress may stand still between two polls but must not fall, even when the fetch moves from
    // one file to the next.
    EXPECT_GE(status.progress, highest_before_ready);
    highest_before_ready = status.progress;
    EXPECT_GE(status.retry_after_seconds, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_EQ(status.stage, Stage::ready) << (status.failure ? status.failure->message : "");
  // Some of the transfer must have been seen under way: a value that jumped from nothing to ready
  // would fail here.
  EXPECT_GT(highest_before_ready, 0.2);
  EXPECT_LT(highest_before_ready, 1.0);
  ASSERT_NE(preparation.model(), nullptr);
  EXPECT_EQ(*preparation.model(), hub.files["config.json"]);
}

TEST(ModelPreparation, AFailedLoadIsReportedAndAPassingFailureIsTriedAgain) {
  TempCache cache;
  HubSettings unreachable;
  unreachable.endpoint = "http://127.0.0.1:9";
  unreachable.cache = cache.root;
  unreachable.connect_timeout_seconds = 2;
  // Atomic, as the loader runs on the preparation's thread. Declared before the preparation, so it
  // outlives the lambda that refers to it.
  std::atomic<int> loads = 0;
  // Fails whatever the folder holds, so a second load could only come from a wrong retry.
  auto loader = [&](const fs::path&) -> Result<std::shared_ptr<const int>, std::string> {
    ++loads;
    return fail(std::string("model.safetensors: a header of 9 GB"));
  };
  // Waits for either end, up to 4 s, which leaves room for the connection limit of 2 s.
  auto wait_done = [](auto& p) {
    for (int i = 0;
         i < 400 && p.status().stage != Stage::failed && p.status().stage != Stage::ready; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return p.status();
  };

  Preparation<int> offline_first("openai/whisper-tiny", unreachable, loader);
  offline_first.start();
  auto status = wait_done(offline_first);
  ASSERT_EQ(status.stage, Stage::failed);
  EXPECT_EQ(status.failure->problem, FetchProblem::no_network);
  {
    // Fills the same cache from a working hub. The preparation still points to the dead port, so
    // its next try can only succeed through these files.
    FakeHub hub;
    ASSERT_TRUE(model_folder("openai/whisper-tiny", settings_for(hub, cache)));
  }
  // The network is back (here: the cache is warm): a new recording starts another try.
  offline_first.retry_if_passing();
  // Polls at once, so `retry_if_passing()` must have left the failed stage before it returns;
  // otherwise the old `no_network` would be read here.
  status = wait_done(offline_first);
  ASSERT_EQ(status.stage, Stage::failed);
  // A loader's error counts as a corrupt model, with its message passed on. Unlike `no_network`,
  // this does not pass by waiting.
  EXPECT_EQ(status.failure->problem, FetchProblem::corrupt);
  EXPECT_NE(status.failure->message.find("9 GB"), std::string::npos);
  // A model that does not load is not loaded again for every recording.
  offline_first.retry_if_passing();
  // Gives a wrongly started try the time to reach the loader and be counted.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(loads, 1);
}
