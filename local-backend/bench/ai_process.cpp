// ai-process end to end on sentences spoken by espeak-ng (several voices and speeds,
// English and French): the share of items whose amount, currency and category come out
// right, and the processing time against the audio's length. Beside it, the same audio
// through the grammar without the second, adapted pass, through the per-request language
// model alone (what the grammar is there to beat) and through pocketsphinx's stock US
// English language model. Starts its own backend on private ports,
// prints a table, exits. First, without audio: extraction from transcripts in en, fr, es
// and ar, over the tests' tables and over sentences tuned on by nothing, printed beside.
#include <httplib.h>
#include <pocketsphinx.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/ai_fixture.hpp"
#include "ai/decode.hpp"
#include "ai/recognizer.hpp"
#include "ai/request.hpp"
#include "ai_heldout.hpp"
#include "core/settings.hpp"
#include "reading/extract.hpp"
#include "tokens/tokens.hpp"

namespace {

using nlohmann::json;

constexpr int kHttpPort = 54397;
constexpr int kPgPort = 54398;
constexpr const char* kModel = "/usr/share/pocketsphinx/model/en-us";

struct Expect {
  double amount;
  const char* currency;
  const char* category;
};

struct Sentence {
  const char* language;
  const char* text;
  std::vector<Expect> items;
};

const std::vector<Sentence> kSentences = {
    {"en",
     "Groceries at the supermarket, 240 dirhams, from my personal wallet",
     {{240, "MAD", "groceries"}}},
    {"en", "Taxi to work this morning, 35 dirhams, transport", {{35, "MAD", "transport"}}},
    {"en", "Dinner with friends yesterday, 180 dirhams at the restaurant", {{180, "MAD", "food"}}},
    {"en", "Internet subscription, 250 dirhams, recurring every month", {{250, "MAD", "housing"}}},
    {"en", "Coffee, 15 dirhams", {{15, "MAD", "food"}}},
    {"en", "Lunch at the office, 60 dirhams", {{60, "MAD", "food"}}},
    {"en", "Fuel for the car, 400 dirhams", {{400, "MAD", "transport"}}},
    {"en", "Electricity bill, 320 dirhams", {{320, "MAD", "housing"}}},
    {"en", "Pharmacy, 85 dirhams", {{85, "MAD", "health"}}},
    {"en", "Cinema tickets, 90 dirhams", {{90, "MAD", "entertainment"}}},
    {"en", "New shoes, 450 dirhams", {{450, "MAD", "shopping"}}},
    {"en", "Rent, 3000 dirhams, every month", {{3000, "MAD", "housing"}}},
    {"en", "Bus ticket, 8 dirhams", {{8, "MAD", "transport"}}},
    {"en", "Breakfast, 25 euros", {{25, "EUR", "food"}}},
    {"en", "Train to the airport, 40 euros", {{40, "EUR", "transport"}}},
    {"en", "Groceries, 75 dollars", {{75, "USD", "groceries"}}},
    {"en", "Doctor visit, 300 dirhams", {{300, "MAD", "health"}}},
    {"en", "Netflix, 65 dirhams, every month", {{65, "MAD", "entertainment"}}},
    {"en", "Phone bill, 199 dirhams", {{199, "MAD", "housing"}}},
    {"en",
     "Taxi, 50 dirhams, and coffee, 20 dirhams",
     {{50, "MAD", "transport"}, {20, "MAD", "food"}}},
    {"en", "Pizza, 120 dirhams", {{120, "MAD", "food"}}},
    {"en", "Parking, 10 dirhams", {{10, "MAD", "transport"}}},
    {"en", "Clothes, 600 dirhams, from my business wallet", {{600, "MAD", "shopping"}}},
    {"en", "Water bill, 150 dirhams", {{150, "MAD", "housing"}}},
    {"fr", "Courses au supermarché, 240 dirhams", {{240, "MAD", "groceries"}}},
    {"fr", "Taxi pour le travail, 35 dirhams", {{35, "MAD", "transport"}}},
    {"fr", "Dîner avec des amis hier, 180 dirhams", {{180, "MAD", "food"}}},
    {"fr", "Abonnement internet, 250 dirhams, tous les mois", {{250, "MAD", "housing"}}},
    {"fr", "Pharmacie, 85 euros", {{85, "EUR", "health"}}},
    {"fr", "Cinéma, 90 dirhams", {{90, "MAD", "entertainment"}}},
    {"fr", "Café, 15 dirhams", {{15, "MAD", "food"}}},
    {"fr", "Loyer, 3000 dirhams", {{3000, "MAD", "housing"}}},
};

// Sentences of the same kind that nothing was tuned on, spoken with other voices: the
// figures above can be read against them.
const std::vector<Sentence> kOtherSentences = {
    {"en", "Coffee, 4 euros", {{4, "EUR", "food"}}},
    {"en", "Uber home, 12 dollars", {{12, "USD", "transport"}}},
    {"en", "Groceries at the market, 140 dirhams", {{140, "MAD", "groceries"}}},
    {"en", "Fuel for the car, 60 dollars", {{60, "USD", "transport"}}},
    {"en", "Lunch with Karim, 95 dirhams", {{95, "MAD", "food"}}},
    {"en", "Taxi to the station, 45 dirhams", {{45, "MAD", "transport"}}},
    {"en", "Medicine at the pharmacy, 70 dirhams", {{70, "MAD", "health"}}},
    {"en", "Movie tickets, 14 euros", {{14, "EUR", "entertainment"}}},
    {"en", "Electricity bill, 410 dirhams", {{410, "MAD", "housing"}}},
    {"en", "Shoes, 90 dollars", {{90, "USD", "shopping"}}},
    {"en", "Dinner at the restaurant, 220 dirhams", {{220, "MAD", "food"}}},
    {"en", "Bread and milk, 18 dirhams", {{18, "MAD", "groceries"}}},
    {"en", "Spotify, 30 dirhams, every month", {{30, "MAD", "entertainment"}}},
    {"en", "Parking at the airport, 70 dirhams", {{70, "MAD", "transport"}}},
    {"en", "Water bill, 200 dirhams", {{200, "MAD", "housing"}}},
    {"en", "Pizza, 16 euros, and drinks, 9 euros", {{16, "EUR", "food"}, {9, "EUR", "food"}}},
};

// A recording as long as the panel takes, full of amounts: the time against the audio's
// length where it costs the most.
const std::vector<Sentence> kLongSentences = {
    {"en",
     "Taxi to work this morning, 35 dirhams, and coffee, 20 dirhams, and lunch at the office, "
     "60 dirhams, and groceries at the market, 240 dirhams, and fuel for the car, 400 dirhams, "
     "and cinema tickets, 90 dirhams, and pharmacy, 85 dirhams, and dinner with friends, 180 "
     "dirhams, and parking, 10 dirhams, and a bus ticket, 8 dirhams",
     {{35, "MAD", "transport"},
      {20, "MAD", "food"},
      {60, "MAD", "food"},
      {240, "MAD", "groceries"},
      {400, "MAD", "transport"},
      {90, "MAD", "entertainment"},
      {85, "MAD", "health"},
      {180, "MAD", "food"},
      {10, "MAD", "transport"},
      {8, "MAD", "transport"}}},
};

// English words as a recogniser writes them: lower case, numbers spelt out.
std::vector<std::string> spoken_words(const std::string& text) {
  static const char* const kOnes[] = {"zero",    "one",     "two",       "three",    "four",
                                      "five",    "six",     "seven",     "eight",    "nine",
                                      "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                      "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
  static const char* const kTens[] = {"",      "",      "twenty",  "thirty", "forty",
                                      "fifty", "sixty", "seventy", "eighty", "ninety"};
  std::function<void(int, std::string&)> say = [&](int n, std::string& out) {
    if (n >= 1000) {
      say(n / 1000, out);
      out += " thousand ";
      if (!(n %= 1000)) return;
    }
    if (n >= 100) {
      out += kOnes[n / 100];
      out += " hundred ";
      if (!(n %= 100)) return;
    }
    if (n >= 20) {
      out += kTens[n / 10];
      out += ' ';
      if (!(n %= 10)) return;
    }
    out += kOnes[n];
    out += ' ';
  };
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (std::isdigit(static_cast<unsigned char>(text[i]))) {
      std::size_t j = i;
      while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
      out += ' ';
      say(std::stoi(text.substr(i, j - i)), out);
      i = j;
    } else {
      out += text[i++];
    }
  }
  return quibra::ai::words_of(out);
}

// Words to change (replace, add or drop) to get from what was said to what was heard.
int words_wrong(const std::vector<std::string>& said, const std::vector<std::string>& heard) {
  std::vector<int> row(heard.size() + 1);
  for (std::size_t j = 0; j <= heard.size(); ++j) row[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= said.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= heard.size(); ++j) {
      int above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (said[i - 1] != heard[j - 1])});
      diagonal = above;
    }
  }
  return row[heard.size()];
}

const json& kWallets = ai_fixture::wallets();
const json& kCategories = ai_fixture::categories();
const json& kCurrencies = ai_fixture::currencies();

std::string run(const std::string& cmd, int* status = nullptr) {
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[1 << 16];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int st = pclose(p);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int right_items(const std::vector<quibra::ai::Item>& got, const std::vector<Expect>& want) {
  int right = 0;
  for (std::size_t i = 0; i < want.size() && i < got.size(); ++i)
    if (std::fabs(got[i].amount - want[i].amount) < 0.005 && got[i].currency == want[i].currency &&
        got[i].category == want[i].category)
      ++right;
  return right;
}

std::vector<quibra::ai::Item> items_of(const json& expenses) {
  std::vector<quibra::ai::Item> out;
  for (const auto& e : expenses) {
    quibra::ai::Item it;
    it.amount = e.value("amount", 0.0);
    it.currency = e.value("currency", "");
    it.category = e.value("category", "");
    out.push_back(it);
  }
  return out;
}

// The stock model: the whole US English dictionary and its general language model.
struct Stock {
  ps_decoder_t* ps = nullptr;
  Stock() {
    std::string m = kModel;
    cmd_ln_t* c = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", (m + "/en-us").c_str(), "-dict",
                              (m + "/cmudict-en-us.dict").c_str(), "-lm",
                              (m + "/en-us.lm.bin").c_str(), "-logfn", "/dev/null", nullptr);
    ps = ps_init(c);
    cmd_ln_free_r(c);
  }
  ~Stock() { ps_free(ps); }
  std::string hear(const std::vector<std::int16_t>& pcm) {
    ps_start_utt(ps);
    ps_process_raw(ps, pcm.data(), pcm.size(), FALSE, TRUE);
    ps_end_utt(ps);
    std::int32_t score = 0;
    const char* h = ps_get_hyp(ps, &score);
    return h ? h : "";
  }
};

quibra::ai::Request request_for(const std::string& language) {
  // Parts are views: the texts they show must outlive the parse.
  const std::string wallets = kWallets.dump(), categories = kCategories.dump(),
                    currencies = kCurrencies.dump();
  std::multimap<std::string, quibra::ai::Part> parts = {
      {"audio", {"x", "voice-expense.wav", "audio/wav"}},
      {"wallets", {wallets, "", ""}},
      {"categories", {categories, "", ""}},
      {"currencies", {currencies, "", ""}},
      {"language", {language, "", ""}}};
  return *quibra::ai::parse_request(parts);
}

// Items read right from transcripts, and amounts read that were never said.
struct ExtractionScore {
  int items = 0, right = 0, invented = 0, sentences = 0;
};

ExtractionScore score_extraction(const std::vector<quibra::ai::transcripts::Transcript>& table) {
  namespace t = quibra::ai::transcripts;
  ExtractionScore s;
  for (const auto& c : table) {
    // The language is left to the words, as for a service that does not say it.
    auto got = quibra::ai::extract_items(c.said, t::user_request(), t::kToday);
    ++s.sentences;
    s.items += static_cast<int>(c.want.size());
    std::vector<bool> taken(got.size(), false);
    for (const auto& w : c.want)
      for (std::size_t i = 0; i < got.size(); ++i)
        if (!taken[i] && t::matches(got[i], w)) {
          taken[i] = true;
          ++s.right;
          break;
        }
    for (const auto& g : got)
      if (t::invented(g, c.want)) ++s.invented;
  }
  return s;
}

void print_extraction() {
  namespace t = quibra::ai::transcripts;
  auto held_out = t::held_out_tables();
  auto tables = t::tables();
  std::printf("%-8s %28s %28s\n", "language", "tables: right / items", "held out: right / items");
  for (std::size_t i = 0; i < tables.size(); ++i) {
    auto a = score_extraction(tables[i].cases);
    auto b = score_extraction(held_out[i].cases);
    auto share = [](int x, int n) { return n ? 100.0 * x / n : 100.0; };
    std::printf("%-8s %8d/%-3d %5.1f%% inv %-3d %8d/%-3d %5.1f%% inv %-3d\n", tables[i].language,
                a.right, a.items, share(a.right, a.items), a.invented, b.right, b.items,
                share(b.right, b.items), b.invented);
  }
  std::printf(
      "extraction goals: >= 95%% of items right per language; inv (amounts never said) 0\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--transcripts-only") {  // no audio, in a second
    print_extraction();
    return 0;
  }
  char tmpl[] = "/tmp/quibra-ai-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string data = tmpl;
  const std::string env = "env QUIBRA_BACKEND_DATA=" + data +
                          " QUIBRA_BACKEND_PORT=" + std::to_string(kHttpPort) +
                          " QUIBRA_PG_PORT=" + std::to_string(kPgPort) +
                          " QUIBRA_BACKEND_BIN=" QUIBRA_BACKEND_BIN " QUIBRA_AI_TODAY=2026-03-04 ";
  int status = 0;
  std::string said = run(env + QUIBRA_BACKENDCTL " start 2>&1", &status);
  if (status != 0) {
    std::fprintf(stderr, "%s", said.c_str());
    run(env + QUIBRA_BACKENDCTL " stop 2>&1");
    std::filesystem::remove_all(data);
    return 1;
  }
  quibra::Settings settings = quibra::settings_from_environment();
  auto now = quibra::tokens::now_seconds();
  const std::string token =
      quibra::tokens::sign_jwt({{"sub", "6d1f7a52-4c1e-4c55-9a39-3d3f1b0c2a11"},
                                {"role", "authenticated"},
                                {"aud", "authenticated"},
                                {"iat", now},
                                {"exp", now + 3600}},
                               settings.jwt_secret);

  httplib::Client client("127.0.0.1", kHttpPort);
  client.set_read_timeout(120, 0);
  const httplib::Headers headers = {{"apikey", settings.publishable_key},
                                    {"Authorization", "Bearer " + token}};
  const char* voices_en[] = {"en-us", "en-us+m3", "en-us+f2", "en-us+m7"};
  const char* voices_fr[] = {"fr", "fr+m3", "fr+f2", "fr+m7"};

  Stock stock;
  quibra::ai::Recognizer recognizer(kModel);
  const char* voices_other[] = {"en-us+m1", "en-us+f3", "en-us+m4", "en-us+f1"};
  struct Tally {
    int items = 0, right = 0, unadapted_right = 0, lm_right = 0, stock_right = 0, words = 0,
        words_wrong = 0;
    double audio_s = 0, processing_s = 0;
  } en, other, padded, fr, full_length;

  struct Spoken {
    const Sentence* sentence;
    std::string voice;
    int speed;
    Tally* tally;
    const char* group;
    bool quiet_around = false;
  };
  std::vector<Spoken> spoken;
  for (std::size_t i = 0; i < kSentences.size(); ++i) {
    bool is_en = std::string(kSentences[i].language) == "en";
    spoken.push_back({&kSentences[i], is_en ? voices_en[i % 4] : voices_fr[i % 4],
                      140 + static_cast<int>((i * 7) % 40), is_en ? &en : &fr,
                      kSentences[i].language});
  }
  for (std::size_t i = 0; i < kSentences.size(); ++i)
    if (std::string(kSentences[i].language) == "en")
      spoken.push_back({&kSentences[i], voices_en[i % 4], 140 + static_cast<int>((i * 7) % 40),
                        &padded, "en+", true});
  for (std::size_t i = 0; i < kOtherSentences.size(); ++i)
    spoken.push_back({&kOtherSentences[i], voices_other[i % 4],
                      150 + static_cast<int>((i * 11) % 35), &other, "en*"});
  for (const auto& s : kLongSentences) spoken.push_back({&s, "en-us", 160, &full_length, "en#"});

  std::printf("%-3s %-9s %5s %6s %7s %5s  %-4s %-5s %-4s %-5s %5s  %s\n", "", "voice", "speed",
              "audio", "time", "rtf", "ours", "unad.", "lm", "stock", "wrong", "transcript");
  for (std::size_t i = 0; i < spoken.size(); ++i) {
    const auto& s = *spoken[i].sentence;
    const std::string& voice = spoken[i].voice;
    int speed = spoken[i].speed;
    std::string wav = data + "/s" + std::to_string(i) + ".wav";
    run("espeak-ng -v '" + voice + "' -s " + std::to_string(speed) + " -w " + wav + " \"" + s.text +
        "\"");
    if (spoken[i].quiet_around) {
      // As a recording started and stopped by hand: a microphone's faint hiss (about 60 dB
      // below full scale) before the first word and after the last; the same hiss on every run,
      // so that two runs differ only by the code.
      std::string hiss = wav + ".hiss.wav", padded = wav + ".padded.wav";
      run("sox -R -n -r 22050 -b 16 -c 1 " + hiss + " synth 1.5 whitenoise vol 0.001 && sox " +
          hiss + " " + wav + " " + hiss + " " + padded + " && mv " + padded + " " + wav);
    }
    std::string audio = read_file(wav);
    auto pcm = quibra::ai::decode_to_pcm16k(audio, 60);
    double audio_s = pcm ? static_cast<double>(pcm->size()) / quibra::ai::kSampleRate : 0;

    httplib::MultipartFormDataItems form = {{"audio", audio, "voice-expense.wav", "audio/wav"},
                                            {"provider", "groq_whisper", "", ""},
                                            {"wallets", kWallets.dump(), "", ""},
                                            {"categories", kCategories.dump(), "", ""},
                                            {"currencies", kCurrencies.dump(), "", ""},
                                            {"dictionaryHints", "[]", "", ""},
                                            {"correctionMappings", "[]", "", ""},
                                            {"language", s.language, "", ""}};
    auto t0 = std::chrono::steady_clock::now();
    auto res = client.Post("/functions/v1/ai-process", headers, form);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    json body = res ? json::parse(res->body, nullptr, false) : json();
    std::string transcript = body.is_object() ? body.value("transcript", "") : "(no answer)";
    int right = body.is_object() && body.contains("expenses")
                    ? right_items(items_of(body["expenses"]), s.items)
                    : 0;

    int stock_right = 0, lm_right = 0, unadapted_right = 0;
    if (pcm) {
      auto request = request_for(s.language);
      auto unadapted =
          recognizer.transcribe(*pcm, request, quibra::ai::Recognizer::Search::grammar_unadapted);
      if (unadapted)
        unadapted_right =
            right_items(quibra::ai::extract_items(*unadapted, request, "2026-03-04"), s.items);
      auto by_lm =
          recognizer.transcribe(*pcm, request, quibra::ai::Recognizer::Search::language_model_only);
      if (by_lm)
        lm_right = right_items(quibra::ai::extract_items(*by_lm, request, "2026-03-04"), s.items);
      std::string heard = stock.hear(*pcm);
      stock_right = right_items(
          quibra::ai::extract_items(heard, request_for(s.language), "2026-03-04"), s.items);
    }
    Tally& t = *spoken[i].tally;
    // Spelt-out numbers are English; French sentences are left out of the word count.
    std::string wrong = "-";
    if (std::string(s.language) == "en") {
      auto said = spoken_words(s.text);
      int n = words_wrong(said, quibra::ai::words_of(transcript));
      t.words += static_cast<int>(said.size());
      t.words_wrong += n;
      wrong = std::to_string(n) + "/" + std::to_string(said.size());
    }
    t.items += static_cast<int>(s.items.size());
    t.right += right;
    t.unadapted_right += unadapted_right;
    t.lm_right += lm_right;
    t.stock_right += stock_right;
    t.audio_s += audio_s;
    t.processing_s += took;
    std::printf("%-3s %-9s %5d %5.1fs %6.2fs %5.2f  %d/%zu  %d/%zu  %d/%zu  %d/%zu  %5s  %s\n",
                spoken[i].group, voice.c_str(), speed, audio_s, took,
                audio_s > 0 ? took / audio_s : 0, right, s.items.size(), unadapted_right,
                s.items.size(), lm_right, s.items.size(), stock_right, s.items.size(),
                wrong.c_str(), transcript.c_str());
    std::fflush(stdout);
  }
  auto share = [](int a, int b) { return b ? 100.0 * a / b : 0.0; };
  std::printf("\n%-8s %6s %18s %18s %18s %18s %12s %14s\n", "language", "items", "right (ours)",
              "right (unadapted)", "right (LM only)", "right (stock LM)", "time/audio",
              "words wrong");
  for (auto [name, t] : {std::pair{"en", en}, std::pair{"en+", padded}, std::pair{"en*", other},
                         std::pair{"en#", full_length}, std::pair{"fr", fr}}) {
    std::string words =
        t.words ? std::to_string(static_cast<int>(share(t.words_wrong, t.words) + 0.5)) + "%" : "-";
    std::printf("%-8s %6d %11d %5.1f%% %11d %5.1f%% %11d %5.1f%% %11d %5.1f%% %11.2fx %14s\n", name,
                t.items, t.right, share(t.right, t.items), t.unadapted_right,
                share(t.unadapted_right, t.items), t.lm_right, share(t.lm_right, t.items),
                t.stock_right, share(t.stock_right, t.items),
                t.audio_s > 0 ? t.processing_s / t.audio_s : 0, words.c_str());
  }
  std::printf("en+: the same sentences with a second and a half of hiss before and after\n");
  std::printf("en*: other sentences in other voices, tuned on by nothing\n");
  std::printf("en#: ten items in one recording of 27 s\n");
  std::printf("goals: >= 90%% of English items right; time/audio <= 1.00x\n\n");
  print_extraction();

  run(env + QUIBRA_BACKENDCTL " stop 2>&1");
  std::filesystem::remove_all(data);
  return 0;
}
