// The offline recognisers side by side on the same recordings: sentences in en, fr, es and ar
// spoken by espeak-ng with two voices at two speeds, and the tuned part again under background
// noise. For each Whisper model given: items read right
// (amount, currency and category), words right, the language found when the request says
// "auto", time per second of audio, peak memory and load time. Each recogniser runs in its own
// process so that its memory and load time are its own. Held-out sentences are scored apart.
// First, without audio: extraction from transcripts in en, fr, es and ar.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/ai_transcripts.hpp"
#include "ai/offline.hpp"
#include "ai_heldout.hpp"
#include "ai_spoken.hpp"
#include "hearing/whisper.hpp"
#include "reading/extract.hpp"
#include "reading/text.hpp"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// The sentence is pointed to, not copied, so the list that spoken::sentences() hands back must
// outlive the recordings. The samples are 16 kHz mono, as speak() makes them; main divides their
// count by 16000 to get seconds.
struct Recording {
  const spoken::Sentence* sentence;
  std::string voice;
  int speed;
  bool noisy;
  std::vector<std::int16_t> pcm;
};

// Collects what the command prints until it closes its output. pclose then waits for the command
// to end, so a file it writes is complete before the next command reads it.
std::string run(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[1 << 16];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Nothing can be escaped inside single quotes in a shell, so each apostrophe closes the quotes,
// adds an escaped one and opens them again: l'eau becomes 'l'\''eau'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Works through files: espeak-ng writes a wav, sox may mix noise into it, then sox turns it into
// bare samples. The index keeps the file names of different recordings apart. If no raw file
// appears, the result is an empty recording.
std::vector<std::int16_t> speak(const std::string& folder, std::size_t index,
                                const std::string& voice, int speed, const std::string& text,
                                bool noisy) {
  const std::string wav = folder + "/r" + std::to_string(index) + ".wav";
  const std::string raw = folder + "/r" + std::to_string(index) + ".s16";
  run("espeak-ng -v " + voice + " -s " + std::to_string(speed) + " -w " + wav + " " + quoted(text));
  if (noisy) {
    // Brown noise about 15 dB under the voice, the same on every run, over a second more than the
    // speech.
    const std::string noise = wav + ".noise.wav", mixed = wav + ".mixed.wav";
    // soxi -D prints the length and a newline; eight characters, as in 2.345678, leave the newline
    // out, which would otherwise end the shell command before "brownnoise". The noise has the rate
    // and channel count of espeak-ng's wav because sox mixes only inputs that agree in both. The
    // mix goes to a third file first, as sox cannot write over a file it is still reading.
    run("sox -R -n -r 22050 -b 16 -c 1 " + noise + " synth " + run("soxi -D " + wav).substr(0, 8) +
        " brownnoise vol 0.08 && sox -m " + wav + " " + noise + " " + mixed + " && mv " + mixed +
        " " + wav);
  }
  // Raw output has no header, so the loop below can take every two bytes as one sample.
  run("sox " + wav + " -r 16000 -c 1 -b 16 -e signed-integer -t raw " + raw);
  std::ifstream in(raw, std::ios::binary);
  std::vector<std::int16_t> pcm;
  std::int16_t sample;
  while (in.read(reinterpret_cast<char*>(&sample), 2)) pcm.push_back(sample);
  return pcm;
}

// Pairs each wanted item with the first unused item that matches. Amounts are doubles, so they may
// differ by less than half a cent: 12.30 matches 12.304 but not 12.31. Extra items in got cost
// nothing.
int right_items(const std::vector<quibra::ai::Item>& got, const std::vector<spoken::Item>& want) {
  int right = 0;
  std::vector<bool> taken(got.size(), false);
  for (const auto& w : want)
    for (std::size_t i = 0; i < got.size(); ++i)
      if (!taken[i] && std::fabs(got[i].amount - w.amount) < 0.005 &&
          got[i].currency == w.currency && got[i].category == w.category) {
        // An item found once counts once: if 5 EUR of food is wanted twice and got once, the
        // result is 1.
        taken[i] = true;
        ++right;
        break;
      }
  return right;
}

// Words to change (replace, add or drop) to get from what was said to what was heard.
int words_wrong(const std::vector<std::string>& said, const std::vector<std::string>& heard) {
  // Edit distance kept in a single row: after i rounds, row[j] is the cost of turning the first i
  // said words into the first j heard ones. Said "a b", heard "a": the row goes from 0 1 to 1 0 to
  // 2 1, so the answer is 1, one dropped word.
  std::vector<int> row(heard.size() + 1);
  for (std::size_t j = 0; j <= heard.size(); ++j) row[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= said.size(); ++i) {
    // Holds the previous round's row[j - 1], which the loop has already overwritten by the time it
    // is needed.
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= heard.size(); ++j) {
      int above = row[j];
      // On the right-hand side row[j] is still the previous round (drop the said word), while
      // row[j - 1] is already this round (add a heard word). The diagonal costs 1 only when the
      // two words differ.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (said[i - 1] != heard[j - 1])});
      diagonal = above;
    }
  }
  return row[heard.size()];
}

// One answer for one recording. When recognition fails, text holds the error in parentheses and
// language is empty.
struct Heard {
  std::string text, language;
  double seconds = 0;
};

// One recogniser over every recording, in a child process; answers come back as JSON lines.
struct Outcome {
  // In the order of the recordings, so that position i here belongs to recording i; main relies on
  // this.
  std::vector<Heard> heard;
  double load_seconds = 0;
  long peak_kb = 0;
  std::string error;
};

// Forks, runs work in the child with a stream to write JSON lines to, and gathers them in the
// parent. The child inherits the recordings through fork, so only answers cross the pipe. The
// parent reads to the end before it waits: the other way round, a child blocked on a full pipe
// would never finish.
Outcome in_child(const std::function<void(FILE*)>& work) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {{}, 0, 0, "no pipe"};
  pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    FILE* out = fdopen(pipe_ends[1], "w");
    work(out);
    // Taken after work returns, so that the peak covers loading and every recording.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(out, "%s\n", json{{"peak_kb", usage.ru_maxrss}}.dump().c_str());
    std::fclose(out);
    // _exit skips the parent's exit handlers and its copied stdio buffers, which would otherwise
    // be printed twice. That is why out is closed by hand first.
    _exit(0);
  }
  // While the parent holds its own copy of the write end, the pipe never reports its end and the
  // loop below would hang.
  close(pipe_ends[1]);
  FILE* in = fdopen(pipe_ends[0], "r");
  Outcome outcome;
  char* line = nullptr;
  std::size_t capacity = 0;
  while (getline(&line, &capacity, in) > 0) {
    // Parsing without exceptions turns a broken line, such as one cut off when the child dies,
    // into a value that contains no key, so it is passed over.
    auto message = json::parse(line, nullptr, false);
    if (message.contains("error")) outcome.error = message["error"];
    if (message.contains("load")) outcome.load_seconds = message["load"];
    if (message.contains("peak_kb")) outcome.peak_kb = message["peak_kb"];
    if (message.contains("text"))
      outcome.heard.push_back({message["text"], message.value("language", ""), message["seconds"]});
  }
  free(line);
  std::fclose(in);
  waitpid(child, nullptr, 0);
  return outcome;
}

// Flushed line by line, so that answers already sent survive if the child dies later.
void send(FILE* out, const json& message) {
  std::fprintf(out, "%s\n", message.dump().c_str());
  std::fflush(out);
}

// Loads the model once in the child, then hears the recordings in order. The sentence's language
// is passed along unless detect is set.
Outcome hear_with_whisper(const std::string& folder, const std::vector<Recording>& recordings,
                          bool detect) {
  return in_child([&](FILE* out) {
    auto began = Clock::now();
    auto whisper = quibra::hearing::Whisper::load(folder);
    if (!whisper) {
      // Returning here goes back to in_child, which still reports the peak; heard stays empty and
      // main skips the model's rows.
      send(out, {{"error", whisper.error()}});
      return;
    }
    send(out, {{"load", std::chrono::duration<double>(Clock::now() - began).count()}});
    for (const auto& r : recordings) {
      auto request = quibra::ai::transcripts::user_request(r.sentence->language);
      auto t0 = Clock::now();
      auto heard =
          quibra::ai::hear_offline(**whisper, r.pcm, request, detect ? "" : r.sentence->language);
      double took = std::chrono::duration<double>(Clock::now() - t0).count();
      // A failure also sends a line, since a missing one would shift all later answers onto the
      // wrong recordings.
      send(out, {{"text", heard ? heard->text : "(" + heard.error() + ")"},
                 {"language", heard ? heard->language : ""},
                 {"seconds", took}});
    }
  });
}

// Sums for one group and one column. Ratios are taken only when printing, so longer sentences
// weigh more than short ones.
struct Tally {
  int items = 0, right = 0, words = 0, wrong = 0, recordings = 0, languages_found = 0;
  double audio = 0, seconds = 0, five_second_seconds = 0, five_second_audio = 0;
};

void print_extraction() {
  namespace t = quibra::ai::transcripts;
  // The two lists are paired by position, so held_out needs the same languages in the same order
  // as tables.
  auto held_out = t::held_out_tables();
  auto tables = t::tables();
  std::printf("\nextraction from transcripts\n%-8s %22s %22s\n", "language", "tables: right/items",
              "held out: right/items");
  for (std::size_t i = 0; i < tables.size(); ++i) {
    auto score = [](const std::vector<t::Transcript>& table) {
      int items = 0, right = 0;
      for (const auto& c : table) {
        auto got = quibra::ai::extract_items(c.said, t::user_request(), t::kToday);
        items += static_cast<int>(c.want.size());
        // As in right_items, each extracted item can satisfy one wanted item only; here t::matches
        // decides what is equal.
        std::vector<bool> taken(got.size(), false);
        for (const auto& w : c.want)
          for (std::size_t j = 0; j < got.size(); ++j)
            if (!taken[j] && t::matches(got[j], w)) {
              taken[j] = true;
              ++right;
              break;
            }
      }
      return std::pair{right, items};
    };
    auto [a_right, a_items] = score(tables[i].cases);
    auto [b_right, b_items] = score(held_out[i].cases);
    std::printf("%-8s %15d/%-6d %15d/%-6d\n", tables[i].language, a_right, a_items, b_right,
                b_items);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // quibra-ai-bench [--held-out] [--verbose] [NAME=WHISPER_FOLDER ...]
  bool held_out = false, verbose = false, transcripts_only = false;
  // Split at the first "=", so a folder may contain one: a=/m/x=y gives a and /m/x=y. Names should
  // differ, as tallies are kept by name and two equal ones would be added together.
  std::vector<std::pair<std::string, std::string>> whispers;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--held-out")
      held_out = true;
    else if (arg == "--verbose")
      verbose = true;
    else if (arg == "--transcripts-only")
      transcripts_only = true;
    else if (auto eq = arg.find('='); eq != std::string::npos)
      whispers.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
  }
  // Leaves before any speech is made, so this mode needs neither espeak-ng nor sox.
  if (transcripts_only) {
    print_extraction();
    return 0;
  }
  // mkdtemp writes the final name over the X's, so this has to be a writable array.
  char scratch[] = "/tmp/quibra-ai-bench-XXXXXX";
  if (!mkdtemp(scratch)) return 1;

  // Every language in spoken::sentences() needs an entry, since at() throws without one. The first
  // voice of a pair also speaks the noisy recording.
  const std::map<std::string, std::vector<std::string>> voices = {{"en", {"en-us", "en-us+m3"}},
                                                                  {"fr", {"fr", "fr+f2"}},
                                                                  {"es", {"es", "es+m3"}},
                                                                  {"ar", {"ar", "ar+f2"}}};
  std::vector<Recording> recordings;
  std::size_t index = 0;
  for (const auto& sentence : spoken::sentences()) {
    if (sentence.held_out && !held_out) continue;
    const auto& pair = voices.at(sentence.language);
    for (int speed : {130, 170}) {
      // Both speeds are even, so the index alone picks the voice. A tuned sentence takes three
      // indexes: at 0 and 1 it gets voice 0 at 130 and voice 1 at 170, and the next one, at 3 and
      // 4, gets them swapped.
      const std::string& voice = pair[(index + static_cast<std::size_t>(speed)) % 2];
      recordings.push_back({&sentence, voice, speed, false,
                            speak(scratch, index++, voice, speed, sentence.text, false)});
    }
    if (!sentence.held_out)
      recordings.push_back({&sentence, pair[0], 150, true,
                            speak(scratch, index++, pair[0], 150, sentence.text, true)});
  }
  // The samples are in memory by now, so the files can go before the recognisers run.
  std::filesystem::remove_all(scratch);

  struct Column {
    std::string name;
    Outcome heard, detected;
  };
  std::vector<Column> columns;
  for (const auto& [name, folder] : whispers) {
    // Each model runs twice, one run after the other so that they do not compete for the
    // processor. Text, times, load and peak are reported from this run; the second serves only to
    // count languages found.
    auto heard = hear_with_whisper(folder, recordings, false);
    auto detected = hear_with_whisper(folder, recordings, true);
    columns.push_back({name, std::move(heard), std::move(detected)});
  }

  // Rows: language × (tuned, noisy, held out); the written sentence itself is the ceiling.
  auto group_of = [](const Recording& r) {
    return std::string(r.sentence->language) + (r.sentence->held_out ? " held"
                                                : r.noisy            ? " noise"
                                                                     : "");
  };
  std::map<std::string, std::map<std::string, Tally>> tallies;  // group → column → tally
  for (std::size_t i = 0; i < recordings.size(); ++i) {
    const auto& r = recordings[i];
    auto request = quibra::ai::transcripts::user_request(r.sentence->language);
    const double audio = r.pcm.size() / 16000.0;
    auto said = quibra::ai::words_of(r.sentence->text);
    // Scores one text against the current recording. Recognised and written text go through the
    // same extraction with the same request, so the gap between their rows comes from hearing.
    auto count = [&](Tally& t, const std::string& text, double seconds) {
      t.items += static_cast<int>(r.sentence->items.size());
      t.right +=
          right_items(quibra::ai::extract_items(text, request, quibra::ai::transcripts::kToday),
                      r.sentence->items);
      t.words += static_cast<int>(said.size());
      // Capped per recording, so that a flood of invented words cannot push the share below zero:
      // 4 words said and 10 different ones heard count as 4 wrong, not 10.
      t.wrong +=
          std::min(static_cast<int>(said.size()), words_wrong(said, quibra::ai::words_of(text)));
      t.audio += audio;
      t.seconds += seconds;
      ++t.recordings;
    };
    count(tallies[group_of(r)]["written"], r.sentence->text, 0);
    for (const auto& column : columns) {
      // The list is short when the model did not load or its process ended early; those recordings
      // are left out of the tally, not counted as wrong.
      if (i >= column.heard.heard.size()) continue;
      const auto& heard = column.heard.heard[i];
      Tally& t = tallies[group_of(r)][column.name];
      count(t, heard.text, heard.seconds);
      // Kept apart for the "5 s" column, because time per second of audio can change with the
      // length of a recording.
      if (audio > 3.5 && audio < 6.5) {
        t.five_second_seconds += heard.seconds;
        t.five_second_audio += audio;
      }
      if (i < column.detected.heard.size() &&
          column.detected.heard[i].language == r.sentence->language)
        ++t.languages_found;
      if (verbose)
        std::printf("%-12s %-10s %-9s %3d %5.1fs %5.2fs  %s\n", column.name.c_str(),
                    group_of(r).c_str(), r.voice.c_str(), r.speed, audio, heard.seconds,
                    heard.text.c_str());
    }
  }

  auto share = [](int a, int b) { return b ? 100.0 * a / b : 0.0; };
  std::printf("\n%-10s %-13s %13s %12s %8s %9s %9s\n", "group", "recogniser", "items right",
              "words right", "language", "time/aud", "5 s: t/a");
  for (const auto& [group, by_column] : tallies) {
    // Puts "written" first and the models in command-line order; walking the map itself would sort
    // them by name.
    for (const std::string& name : [&] {
           std::vector<std::string> names{"written"};
           for (const auto& c : columns) names.push_back(c.name);
           return names;
         }()) {
      // A model that heard nothing in this group gets no row rather than a row of zeros.
      if (!by_column.contains(name)) continue;
      const Tally& t = by_column.at(name);
      char language[16] = "-";
      if (name != "written")
        std::snprintf(language, sizeof language, "%5.1f%%", share(t.languages_found, t.recordings));
      // Time ratios are processing time over audio length: 0.9 s spent on 4.5 s of audio prints
      // 0.200x.
      std::printf("%-10s %-13s %4d/%-3d %5.1f%% %11.1f%% %8s %8.3fx %8.3fx\n", group.c_str(),
                  name.c_str(), t.right, t.items, share(t.right, t.items),
                  100.0 - share(t.wrong, t.words), language, t.audio > 0 ? t.seconds / t.audio : 0,
                  t.five_second_audio > 0 ? t.five_second_seconds / t.five_second_audio : 0);
    }
  }
  // A model that failed to load still shows up here, with its error at the end of the line.
  std::printf("\n%-13s %10s %10s %s\n", "recogniser", "load", "peak RSS", "");
  for (const auto& c : columns)
    std::printf("%-13s %9.3fs %8ld MB %s\n", c.name.c_str(), c.heard.load_seconds,
                c.heard.peak_kb / 1024, c.heard.error.c_str());
  // The goals are only printed for the reader: no figure is compared with them and the exit status
  // does not depend on them.
  std::printf(
      "groups: LANG = espeak-ng voices at 130 and 170 words a minute; LANG noise = the same "
      "sentences with brown noise"
      "\nabout 15 dB under the voice; LANG held = sentences nothing was tuned on. \"written\" "
      "reads the sentence itself."
      "\nlanguage: found among en, fr, es, ar when the request says auto. time/aud: time per "
      "second of audio on"
      "\n2 threads; 5 s: the same for recordings of 3.5 to 6.5 s."
      "\ngoals for the default model: items >= 90%% en, fr, es and >= 85%% ar; 5 s <= 0.15x; load "
      "<= 1 s (warm)\n");
  print_extraction();
  return 0;
}
