/*
 * Estimates a transform that moves an acoustic model's means towards one speaker, by running
 * outside programs over files. The first estimate with any words has prepare convert the model's
 * definition and mixture weights into a temporary folder; success or failure is remembered, so
 * this is tried once per object. estimate then writes the recording and its transcript to the
 * caller's folder, turns them into features and counts, and solves for the transform. Each step
 * needs the files of the one before, and a failure at any point yields no transform. The converted
 * model lives until the Adaptation is destroyed.
 */
#include "ai/adapt.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace quibra::ai {
namespace {

// A missing file reads as an empty string, which both the sendump and the transform parser reject.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool write_all(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

// The program (looked up on PATH when it has no slash) with these arguments and no shell;
// what it prints goes nowhere. True when it ran and exited 0.
bool run_quietly(const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The pointers refer to the strings in args, which outlive the spawn call; the list must end
  // with a null pointer.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp returns its error directly instead of setting errno, so any value but 0 means
  // there is no child to wait for.
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  // A signal can interrupt the wait; trying again keeps the child from being left unreaped and its
  // result from being lost.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// Expects the class and stream counts, then for each pair a length L followed by L*L + 2L numbers.
// With L = 2 the identity is 1 0 0 1, 0 0, 1 1.
bool transform_moves_the_model(const std::string& text) {
  std::istringstream in(text);
  int classes = 0, streams = 0;
  if (!(in >> classes >> streams) || classes <= 0 || streams <= 0) return false;
  bool moves = false;
  for (int k = 0; k < classes * streams; ++k) {
    int length = 0;
    // The upper limit keeps L*L well within an int and stops a damaged file from asking for a huge
    // loop.
    if (!(in >> length) || length <= 0 || length > 1000) return false;
    // The matrix, the shift, then the variances' scales.
    for (int i = 0; i < length * length + 2 * length; ++i) {
      double v = 0;
      if (!(in >> v) || !std::isfinite(v)) return false;
      // In a matrix stored row by row the diagonal falls on every (L + 1)th number: 0, 4 and 8 for
      // L = 3.
      double unchanged = i < length * length            ? (i % (length + 1) == 0 ? 1.0 : 0.0)
                         : i < length * length + length ? 0.0
                                                        : 1.0;
      // Reading goes on after the first change, because a later missing or non-finite number must
      // still reject the file. The tolerance absorbs rounding in the printed text.
      if (std::fabs(v - unchanged) > 1e-6) moves = true;
    }
  }
  return moves;
}

// Walks the headers, reads the two counts, then turns the one-byte weights into floats, reordered
// from feature, density, state to state, feature, density.
Result<std::string, std::string> mixture_weights_from_sendump(const std::string& sendump) {
  std::size_t at = 0;
  bool swap = false;
  // Reads four bytes at the current position, swapped if needed; with fewer left it fails and does
  // not move. memcpy is used because the position need not be aligned.
  auto next_int = [&](std::uint32_t& value) {
    if (at + 4 > sendump.size()) return false;
    std::memcpy(&value, sendump.data() + at, 4);
    at += 4;
    if (swap) value = __builtin_bswap32(value);
    return true;
  };
  // Headers are length-prefixed strings up to an empty one; a first length too large to be
  // one says the file has the other byte order.
  std::uint32_t length = 0;
  if (!next_int(length)) return fail(std::string("the mixture weights are cut short"));
  // A length of 20 read in the wrong byte order becomes 0x14000000, or 335544320, far above the
  // limit.
  if (length > 65536) {
    swap = true;
    length = __builtin_bswap32(length);
  }
  // The shift has a default, but a file that names no feature count is rejected below.
  int shift = 10, features = 0;
  for (;;) {
    if (at + length > sendump.size()) return fail(std::string("the mixture weights are cut short"));
    // The stored length includes the closing zero byte, which is left out of the text.
    std::string header = sendump.substr(at, length ? length - 1 : 0);
    at += length;
    std::istringstream fields(header);
    std::string key;
    int value = 0;
    // Headers that are not a word followed by a whole number are passed over.
    if (fields >> key >> value) {
      if (key == "mixw_shift") shift = value;
      if (key == "feature_count") features = value;
      if (key == "cluster_count" && value != 0)
        return fail(std::string("clustered mixture weights are not supported"));
    }
    if (!next_int(length)) return fail(std::string("the mixture weights are cut short"));
    if (length == 0) break;
  }
  std::uint32_t densities = 0, senones = 0;
  // Checks that a byte exists for each weight before the loops index without further tests.
  if (!next_int(densities) || !next_int(senones) || features <= 0 || densities == 0 ||
      senones == 0 ||
      sendump.size() - at < static_cast<std::size_t>(features) * densities * senones)
    return fail(std::string("the mixture weights are cut short"));

  std::vector<float> weights(static_cast<std::size_t>(senones) * features * densities);
  for (int f = 0; f < features; ++f)
    for (std::uint32_t d = 0; d < densities; ++d)
      for (std::uint32_t s = 0; s < senones; ++s) {
        // Through unsigned char, since a plain char may be signed and 200 would turn negative,
        // giving a weight above 1.
        auto byte = static_cast<unsigned char>(sendump[at++]);
        // With a shift of 10, byte 0 gives 1.0 and byte 1 gives 1.0001^-1024, about 0.903: larger
        // bytes mean smaller weights.
        weights[(static_cast<std::size_t>(s) * features + f) * densities + d] =
            static_cast<float>(std::pow(1.0001, -static_cast<double>(byte << shift)));
      }

  std::string out = "s3\nversion 1.0\n";
  // The numbers start on a four-byte boundary.
  std::size_t end = out.size() + std::strlen("endhdr\n");
  out += std::string((4 - end % 4) % 4, ' ') + "endhdr\n";
  auto put = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  put(0x11223344);
  put(senones);
  put(static_cast<std::uint32_t>(features));
  put(densities);
  put(static_cast<std::uint32_t>(weights.size()));
  out.append(reinterpret_cast<const char*>(weights.data()), weights.size() * sizeof(float));
  return out;
}

Adaptation::Adaptation(std::string hmm, std::string tools)
    : hmm_(std::move(hmm)), tools_(std::move(tools)) {}

// Also removes the folder of a preparation that failed halfway, as its name is stored right after
// creation. The error code version does not throw on a file system error.
Adaptation::~Adaptation() {
  if (!model_dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(model_dir_, ignored);
  }
}

bool Adaptation::prepare() {
  // Held for the whole conversion, so parallel first calls wait for one result. Afterwards the
  // prepared members no longer change, and estimate reads them without the lock.
  std::lock_guard lock(mu_);
  if (prepared_ || unusable_) return prepared_;
  // Set in advance, so each early return below leaves the object marked as unusable and later
  // calls give up at once.
  unusable_ = true;
  // The training tools must read features as the decoder makes them.
  std::istringstream params(read_all(hmm_ + "/feat.params"));
  std::string key, value, model = "ptm";
  while (params >> key >> value) {
    if (key == "-model") model = value;
    if (key == "-feat" || key == "-svspec" || key == "-cmn" || key == "-agc" || key == "-varnorm")
      feature_args_.insert(feature_args_.end(), {key, value});
  }
  // Which Gaussians each tied state uses, in the tools' words for the model's kind.
  if (model != "ptm" && model != "semi") return false;
  tied_states_ = "." + model + ".";
  char dir[] = "/tmp/quibra-asr-model-XXXXXX";
  if (!mkdtemp(dir)) return false;
  model_dir_ = dir;
  auto weights = mixture_weights_from_sendump(read_all(hmm_ + "/sendump"));
  if (!weights || !write_all(model_dir_ + "/mixture_weights", *weights)) return false;
  if (!run_quietly({"pocketsphinx_mdef_convert", "-text", hmm_ + "/mdef", model_dir_ + "/mdef"}))
    return false;
  unusable_ = false;
  prepared_ = true;
  return true;
}

// The file names inside dir are fixed, so calls that run at the same time need separate folders.
std::optional<std::string> Adaptation::estimate(const std::vector<std::int16_t>& pcm,
                                                const std::vector<std::string>& words,
                                                const std::string& dict, const std::string& dir) {
  if (words.empty() || !prepare()) return std::nullopt;
  // For the words "taxi" and "work" this gives "<s> taxi work </s> (utt)". The name in brackets
  // matches the control file's entry and the base name of the feature file.
  std::string transcript = "<s>";
  for (const auto& w : words) transcript += " " + w;
  transcript += " </s> (utt)\n";
  const std::string raw(reinterpret_cast<const char*>(pcm.data()), pcm.size() * 2);
  std::error_code error;
  std::filesystem::create_directory(dir + "/counts", error);
  if (error || !write_all(dir + "/utt.raw", raw) || !write_all(dir + "/utt.lsn", transcript) ||
      !write_all(dir + "/utt.ctl", "utt\n") || !write_all(dir + "/utt.dict", dict))
    return std::nullopt;

  std::vector<std::string> counts = {
      tools_ + "/bw", "-moddeffn", model_dir_ + "/mdef", "-ts2cbfn", tied_states_, "-meanfn",
      hmm_ + "/means", "-varfn", hmm_ + "/variances", "-mixwfn", model_dir_ + "/mixture_weights",
      "-tmatfn", hmm_ + "/transition_matrices", "-dictfn", dir + "/utt.dict", "-fdictfn",
      hmm_ + "/noisedict", "-ctlfn", dir + "/utt.ctl", "-lsnfn", dir + "/utt.lsn", "-cepdir", dir,
      "-cepext", "mfc", "-accumdir", dir + "/counts",
      // Only the means move; the rest is left as trained.
      "-mixwreest", "no", "-tmatreest", "no"};
  counts.insert(counts.end(), feature_args_.begin(), feature_args_.end());
  // The chain stops at the first failure: features from the raw audio, then counts from the
  // features, then the transform from the counts.
  bool made =
      run_quietly({"sphinx_fe", "-argfile", hmm_ + "/feat.params", "-samprate", "16000", "-raw",
                   "yes", "-input_endian", "little", "-i", dir + "/utt.raw", "-o",
                   dir + "/utt.mfc"}) &&
      run_quietly(counts) &&
      // One transform for all the Gaussians: a few seconds of speech are too little for more.
      run_quietly({tools_ + "/mllr_solve", "-meanfn", hmm_ + "/means", "-varfn",
                   hmm_ + "/variances", "-accumdir", dir + "/counts", "-outmllrfn",
                   dir + "/transform"});
  // A transcript the tools could not align leaves the model as it was: no second pass.
  if (!made || !transform_moves_the_model(read_all(dir + "/transform"))) return std::nullopt;
  return dir + "/transform";
}

}  // namespace quibra::ai
