/*
 * Settles which model is meant, has model_folder fetch or check it, and prints the resulting
 * folder. The folder goes to stdout while progress and errors go to stderr, so a script can
 * capture the path alone. The callback given to model_folder draws a bar that rewrites itself on a
 * terminal and prints separate lines elsewhere. The exit code is 0 on success or help and 1 on
 * failure.
 */
#include "models/fetch_command.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "models/hub.hpp"

namespace quibra::models {
namespace {

using Clock = std::chrono::steady_clock;

// Megabytes are decimal: 1500000 bytes print as 1.5 MB.
std::string megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

}  // namespace

int fetch_model_command(int argc, char** argv) {
  std::string name;
  // The argument wins over QUIBRA_SPEECH_MODEL, which wins over the default; an empty value counts
  // as not given.
  if (argc >= 3) name = argv[2];
  if (name.empty() && std::getenv("QUIBRA_SPEECH_MODEL")) name = std::getenv("QUIBRA_SPEECH_MODEL");
  if (name.empty()) name = kDefaultSpeechModel;
  if (name == "-h" || name == "--help") {
    std::printf(
        "usage: quibra-backend fetch-model [NAME|FOLDER]\n"
        "Fetches a Whisper model from the model hub (default %s, or QUIBRA_SPEECH_MODEL) into\n"
        "its cache (HF_HUB_CACHE, else $HF_HOME/hub, else ~/.cache/huggingface/hub), or checks\n"
        "a folder; prints the model's folder.\n",
        kDefaultSpeechModel);
    return 0;
  }
  const HubSettings hub = hub_settings_from_environment();
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  auto started = Clock::now();
  // Set an hour back so that the first report is drawn without waiting for the redraw interval.
  auto last_drawn = Clock::now() - std::chrono::hours(1);
  std::uint64_t first_done = 0;
  bool first_seen = false;
  int last_tenth = -1;
  bool drew = false;

  auto folder = model_folder(name, hub, [&](const FetchProgress& p) {
    if (!first_seen) {
      // Bytes already on disk at the first report are left out of the rate, so a resumed fetch
      // does not look faster than it is.
      first_done = p.done;
      first_seen = true;
      if (p.total && p.done < p.total)
        std::fprintf(stderr, "Fetching %s (%s) from %s into %s\n", name.c_str(),
                     megabytes(p.total).c_str(), hub.endpoint.c_str(), hub.cache.c_str());
    }
    // A zero total would divide by zero, and a model that is already whole should draw no bar.
    if (!p.total || (p.done >= p.total && !drew)) return;
    double share = static_cast<double>(p.done) / static_cast<double>(p.total);
    if (terminal) {
      // Redraws are at least 100 ms apart, except for the one that completes the bar.
      if (Clock::now() - last_drawn < std::chrono::milliseconds(100) && p.done < p.total) return;
      last_drawn = Clock::now();
      double seconds = std::chrono::duration<double>(Clock::now() - started).count();
      double rate = seconds > 0 ? static_cast<double>(p.done - first_done) / seconds : 0;
      constexpr int kWidth = 30;
      int filled = static_cast<int>(share * kWidth);
      std::string bar(static_cast<std::size_t>(filled), '#');
      bar.append(static_cast<std::size_t>(kWidth - filled), '.');
      std::fprintf(stderr, "\r[%s] %3d %%  %s of %s  %s/s   ", bar.c_str(),
                   static_cast<int>(share * 100), megabytes(p.done).c_str(),
                   megabytes(p.total).c_str(), megabytes(static_cast<std::uint64_t>(rate)).c_str());
      drew = true;
    } else if (int tenth = static_cast<int>(share * 10); tenth != last_tenth) {
      // A share of 0.37 is tenth 3 and prints as 30 %; further reports in the same tenth stay
      // silent.
      last_tenth = tenth;
      std::fprintf(stderr, "%s: %d %% of %s\n", name.c_str(), tenth * 10,
                   megabytes(p.total).c_str());
    }
  });
  // Ends the bar's line before the error or the folder is printed.
  if (drew) std::fprintf(stderr, "\n");
  if (!folder) {
    std::fprintf(stderr, "fetch-model: %s\n", folder.error().message.c_str());
    return 1;
  }
  std::printf("%s\n", folder->c_str());
  return 0;
}

}  // namespace quibra::models
