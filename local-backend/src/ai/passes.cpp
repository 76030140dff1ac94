#include "ai/passes.hpp"

#include <pocketsphinx.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "ai/decode.hpp"
#include "ai/speech_words.hpp"
#include "reading/text.hpp"

namespace quibra::ai {
namespace {

using Decoder = std::unique_ptr<ps_decoder_t, decltype(&ps_free)>;

// A decoder with the given search (`-lm` or `-jsgf` and its file) and dictionary.
Result<Decoder, std::string> open_decoder(const std::string& hmm,
                                          const std::vector<std::string>& search,
                                          const std::string& search_text, const std::string& dict) {
  char dir_template[] = "/tmp/quibra-asr-XXXXXX";
  if (!mkdtemp(dir_template)) return fail(std::string("cannot write the language model"));
  std::string dir = dir_template;
  std::string model_path = dir + "/model", dict_path = dir + "/words.dict";
  bool written = false;
  {
    std::ofstream model(model_path), dc(dict_path);
    model << search_text;
    dc << dict;
    written = model.good() && dc.good();
  }
  auto cleanup = [&] {
    ::unlink(model_path.c_str());
    ::unlink(dict_path.c_str());
    ::rmdir(dir.c_str());
  };
  if (!written) {
    cleanup();
    return fail(std::string("cannot write the language model"));
  }
  std::vector<std::string> args = {
      "quibra", "-hmm", hmm, "-dict", dict_path, "-logfn", "/dev/null", search.front(), model_path};
  args.insert(args.end(), search.begin() + 1, search.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  cmd_ln_t* config =
      cmd_ln_parse_r(nullptr, ps_args(), static_cast<int>(argv.size()), argv.data(), TRUE);
  ps_decoder_t* decoder = config ? ps_init(config) : nullptr;
  if (config) cmd_ln_free_r(config);
  cleanup();
  if (!decoder) return fail(std::string("cannot load the speech model"));
  return Decoder(decoder, &ps_free);
}

struct Heard {
  std::string text;  // empty when nothing matched
  std::int32_t score = 0;
};

// The decoder's current search over the whole recording at once: its cepstral mean comes from
// all of it, not a running guess.
Heard hear(ps_decoder_t* decoder, const std::vector<std::int16_t>& pcm) {
  Heard out;
  if (ps_start_utt(decoder) < 0) return out;
  ps_process_raw(decoder, pcm.data(), pcm.size(), FALSE, TRUE);
  ps_end_utt(decoder);
  const char* hyp = ps_get_hyp(decoder, &out.score);
  if (hyp) out.text = hyp;
  return out;
}

}  // namespace

Result<std::string, std::string> decode_with(const std::string& hmm,
                                             const std::vector<std::string>& search,
                                             const std::string& search_text,
                                             const std::string& dict,
                                             const std::vector<std::int16_t>& pcm) {
  auto decoder = open_decoder(hmm, search, search_text, dict);
  if (!decoder) return fail(decoder.error());
  return hear(decoder->get(), pcm).text;
}

namespace {

std::string forced_grammar(const std::vector<std::string>& words) {
  return "#JSGF V1.0;\ngrammar forced;\npublic <said> = " + join(words) + ";\n";
}

// Where each word of the decoder's last result lies, in frames of 10 ms; fillers and the
// sentence's edges left out, alternative pronunciations named as their word.
struct Span {
  std::string word;
  int from = 0, to = 0;
};
std::vector<Span> spans_of(ps_decoder_t* decoder) {
  std::vector<Span> out;
  for (ps_seg_t* seg = ps_seg_iter(decoder); seg; seg = ps_seg_next(seg)) {
    std::string word = ps_seg_word(seg);
    if (word.empty() || word[0] == '<' || word[0] == '[' || word[0] == '(') continue;
    if (auto variant = word.find('('); variant != std::string::npos) word.resize(variant);
    Span span{word, 0, 0};
    ps_seg_frames(seg, &span.from, &span.to);
    out.push_back(span);
  }
  return out;
}

// A decoder that has aligned `words` over the whole recording, and where each of them lies;
// nothing when they cannot be aligned. Its further searches may be set on stretches.
struct Alignment {
  Decoder decoder;
  std::vector<Span> spans;
};
std::optional<Alignment> aligned(const std::string& hmm, const std::string& dict,
                                 const std::vector<std::string>& words,
                                 const std::vector<std::int16_t>& pcm,
                                 const std::vector<std::string>& model_args) {
  std::vector<std::string> search = {"-jsgf",  "-fsgusefiller", "no",     "-beam", "1e-80",
                                     "-pbeam", "1e-80",         "-wbeam", "1e-60"};
  search.insert(search.end(), model_args.begin(), model_args.end());
  auto decoder = open_decoder(hmm, search, forced_grammar(words), dict);
  if (!decoder || hear(decoder->get(), pcm).text.empty()) return std::nullopt;
  auto spans = spans_of(decoder->get());
  if (spans.size() != words.size()) return std::nullopt;
  return Alignment{std::move(*decoder), std::move(spans)};
}

// The recording from the start of spans[first] to the end of spans[last].
std::vector<std::int16_t> stretch_of(const std::vector<std::int16_t>& pcm,
                                     const std::vector<Span>& spans, std::size_t first,
                                     std::size_t last) {
  constexpr std::size_t kSamplesPerFrame = kSampleRate / 100;
  std::size_t from = static_cast<std::size_t>(std::max(spans[first].from, 0)) * kSamplesPerFrame;
  std::size_t to =
      std::min(pcm.size(), static_cast<std::size_t>(spans[last].to + 1) * kSamplesPerFrame);
  if (from >= to) return {};
  return {pcm.begin() + static_cast<long>(from), pcm.begin() + static_cast<long>(to)};
}

// The sentence heard with each amount word replaced by the neighbour (a confusable amount word)
// that fits the sound best, each aligned on its own: with every number to choose from, the
// grammar's search loses paths, and kept "twenty" where "ninety", aligned alone, fits the
// sound better. Each word is weighed with the words either side of it over just their stretch
// of the recording, so that thirty seconds full of amounts costs about as much as one.
}  // namespace

std::string best_amount_words(const std::string& hmm, const std::string& dict,
                              const std::string& heard, const std::vector<std::int16_t>& pcm,
                              const std::vector<std::string>& model_args) {
  const auto words = words_of(heard);
  if (std::none_of(words.begin(), words.end(),
                   [](const auto& w) { return !confusable_amount_words(w).empty(); }))
    return heard;
  // Every candidate has as many words; the phone count must not weigh in.
  auto alignment = aligned(hmm, dict, words, pcm, model_args);
  if (!alignment) return heard;
  const auto& spans = alignment->spans;
  auto* decoder = alignment->decoder.get();

  auto chosen = words;
  int searches = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    auto others = confusable_amount_words(words[i]);
    if (others.empty()) continue;
    std::size_t first = i > 0 ? i - 1 : i, last = std::min(i + 1, words.size() - 1);
    const auto stretch = stretch_of(pcm, spans, first, last);
    if (stretch.empty()) continue;
    std::vector<std::string> around(words.begin() + static_cast<long>(first),
                                    words.begin() + static_cast<long>(last) + 1);
    others.insert(others.begin(), words[i]);
    std::optional<std::int32_t> best;
    for (const auto& candidate : others) {
      around[i - first] = candidate;
      std::string name = "stretch" + std::to_string(++searches);
      if (ps_set_jsgf_string(decoder, name.c_str(), forced_grammar(around).c_str()) < 0 ||
          ps_set_search(decoder, name.c_str()) < 0)
        continue;
      Heard h = hear(decoder, stretch);
      if (!h.text.empty() && (!best || h.score > *best)) {
        best = h.score;
        chosen[i] = candidate;
      }
    }
  }
  return join(chosen);
}

std::string amounts_with_the_word_before(const std::string& hmm, const std::string& dict,
                                         const std::string& jsgf,
                                         const std::set<std::string>& currency_words,
                                         const std::string& heard,
                                         const std::vector<std::int16_t>& pcm,
                                         const std::vector<std::string>& model_args) {
  auto words = words_of(heard);
  const auto public_rule = jsgf.find("public <said>");
  if (public_rule == std::string::npos) return heard;
  const std::string rules = jsgf.substr(0, public_rule);
  auto is_amount = [](const std::string& w) { return amount_words().count(w) > 0; };
  // From the free word before each amount to its currency word.
  std::vector<std::pair<std::size_t, std::size_t>> amounts;
  for (std::size_t j = 1; j < words.size(); ++j) {
    if (!currency_words.count(words[j]) || !is_amount(words[j - 1])) continue;
    std::size_t k = j - 1;
    while (k > 0 && is_amount(words[k - 1])) --k;
    if (k == 0 || currency_words.count(words[k - 1])) continue;
    amounts.push_back({k - 1, j});
  }
  if (amounts.empty()) return heard;

  auto alignment = aligned(hmm, dict, words, pcm, model_args);
  if (!alignment) return heard;
  const auto& spans = alignment->spans;
  auto* decoder = alignment->decoder.get();
  int searches = 0;
  // From the last, so that the positions of the earlier ones still hold.
  for (auto at = amounts.rbegin(); at != amounts.rend(); ++at) {
    const auto [before, currency] = *at;
    const auto stretch = stretch_of(pcm, spans, before, currency);
    if (stretch.empty()) continue;
    const auto first = words.begin() + static_cast<long>(before);
    const auto last = words.begin() + static_cast<long>(currency) + 1;
    // The words as heard, or any amount alone: never a new word before it.
    const std::string grammar = rules + "public <said> = (" +
                                join(std::vector<std::string>(first, last)) + ") | (<number> " +
                                words[currency] + ");\n";
    std::string name = "amount" + std::to_string(++searches);
    if (ps_set_jsgf_string(decoder, name.c_str(), grammar.c_str()) < 0 ||
        ps_set_search(decoder, name.c_str()) < 0)
      continue;
    Heard h = hear(decoder, stretch);
    if (h.text.empty()) continue;
    const auto again = words_of(h.text);
    words.insert(words.erase(first, last), again.begin(), again.end());
  }
  return join(words);
}

namespace {

// Pairs (position in a, word of b) where b has another word in a's place.
std::vector<std::pair<std::size_t, std::string>> substitutions(const std::vector<std::string>& a,
                                                               const std::vector<std::string>& b) {
  std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = static_cast<int>(i);
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j)
      d[i][j] =
          std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
  std::vector<std::pair<std::size_t, std::string>> out;
  std::size_t i = a.size(), j = b.size();
  while (i > 0 && j > 0) {
    if (d[i][j] == d[i - 1][j - 1] + (a[i - 1] != b[j - 1])) {
      if (a[i - 1] != b[j - 1]) out.push_back({i - 1, b[j - 1]});
      --i, --j;
    } else if (d[i][j] == d[i - 1][j] + 1) {
      --i;
    } else {
      --j;
    }
  }
  return out;
}

}  // namespace

std::string heard_again_adapted(const std::string& hmm, const std::vector<std::string>& args,
                                const std::string& jsgf, const std::string& dict,
                                const std::string& first, const std::vector<std::int16_t>& audio,
                                Adaptation& adaptation,
                                const std::set<std::string>& currency_words) {
  char dir_template[] = "/tmp/quibra-adapt-XXXXXX";
  if (!mkdtemp(dir_template)) return first;
  const std::string dir = dir_template;
  std::string out = first;
  if (auto transform = adaptation.estimate(audio, words_of(first), dict, dir)) {
    const std::vector<std::string> adapted = {"-mllr", *transform};
    auto with = args;
    with.insert(with.end(), adapted.begin(), adapted.end());
    auto again = decode_with(hmm, with, jsgf, dict, audio);
    if (again && !again->empty())
      out = amounts_with_the_word_before(hmm, dict, jsgf, currency_words,
                                         best_amount_words(hmm, dict, *again, audio, adapted),
                                         audio, adapted);
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return out;
}

std::string with_words_the_model_heard(const std::string& hmm, const std::string& dict,
                                       const std::set<std::string>& grammar_words,
                                       const std::set<std::string>& currency_words,
                                       const std::string& first, const LanguageModel& model,
                                       const Pronunciations& pronunciations,
                                       const std::vector<std::int16_t>& audio) {
  auto loose =
      decode_with(hmm, {"-lm"}, model.arpa, pronunciations.dictionary_for(model.words), audio);
  if (!loose || loose->empty()) return first;
  auto words = words_of(first);
  std::vector<std::pair<std::size_t, std::string>> offered;
  for (const auto& [i, other] : substitutions(words, words_of(*loose)))
    // Amounts and currencies are for the grammar and the checks above.
    if (grammar_words.count(other) && !amount_words().count(words[i]) &&
        !amount_words().count(other) && !currency_words.count(words[i]) &&
        !currency_words.count(other))
      offered.push_back({i, other});
  if (offered.empty()) return first;

  // Whole sentences, aligned over the whole recording: over a word's own stretch the
  // cepstral mean is too short a guess and "fruit" beat "shoes". Each alignment costs about
  // a sixtieth of the recording's length; two minutes of aligned audio bound it.
  constexpr double kMaxAlignedSeconds = 120;
  const double seconds = static_cast<double>(audio.size()) / kSampleRate;
  std::size_t most = seconds > 0 ? static_cast<std::size_t>(kMaxAlignedSeconds / seconds) : 0;
  if (offered.size() > most) offered.resize(most);
  auto decoder = open_decoder(
      hmm, {"-jsgf", "-fsgusefiller", "no", "-beam", "1e-80", "-pbeam", "1e-80", "-wbeam", "1e-60"},
      forced_grammar(words), dict);
  if (!decoder) return first;
  Heard best = hear(decoder->get(), audio);
  if (best.text.empty()) return first;
  int searches = 0;
  for (const auto& [i, other] : offered) {
    auto candidate = words;
    candidate[i] = other;
    std::string name = "other" + std::to_string(++searches);
    if (ps_set_jsgf_string(decoder->get(), name.c_str(), forced_grammar(candidate).c_str()) < 0 ||
        ps_set_search(decoder->get(), name.c_str()) < 0)
      continue;
    Heard h = hear(decoder->get(), audio);
    if (!h.text.empty() && h.score > best.score) {
      best = h;
      words = candidate;
    }
  }
  return join(words);
}

}  // namespace quibra::ai
