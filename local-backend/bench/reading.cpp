// Extraction from transcripts in every language read, over sentences nobody fitted the rules
// to: the share of items read right, amounts never said, items made from numbers that are not
// prices. With --baseline FILE, the figures of another build (its --tsv output) are printed
// beside these, read off the same tables. With --encoder FOLDER (a sentence encoder's files),
// categories are also measured by the lexicon alone, the encoder alone and both, with the
// time of one extraction with the encoder.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/ai_transcripts.hpp"
#include "reading/extract.hpp"
#include "reading_tables.hpp"
#if __has_include("reading/encoder.hpp")
#include "reading/categories.hpp"
#include "reading/encoder.hpp"
// Set where the encoder's header exists, so that the encoder part of main is left out of a build
// that lacks it.
#define QUIBRA_BENCH_ENCODER 1
#endif

namespace {

using reading_tables::Case;
using reading_tables::Want;

// right is counted out of items and category_right out of categorised; non_price is the part of
// invented that came from sentences flagged has_non_price.
struct Score {
  int items = 0, right = 0, invented = 0, non_price = 0, categorised = 0, category_right = 0;
};

// Builds from before the user's main currency was read leave it out.
template <class R>
void set_main_currency(R& r) {
  // The test has to sit in a template: there, a discarded branch may name a member the type does
  // not have.
  if constexpr (requires { r.main_currency; }) r.main_currency = "MAD";
}

quibra::ai::Request user() {
  auto r = quibra::ai::transcripts::user_request();
  set_main_currency(r);
  return r;
}

// Taken from the item's JSON form. An item without that key gives "unspecified", which equals
// neither kByMe nor kToMe.
std::string direction_of(const quibra::ai::Item& item) {
  return quibra::ai::to_json(item).value("direction", "unspecified");
}

bool same_amount(double a, double b) {
  return std::fabs(a - b) < 0.001;
}

// An empty category or person in the table is not checked, but an empty direction or frequency is
// a demand: the item must then be no debt and not recurring. An empty date stands for kToday, so
// "bus 12" read with yesterday's date is a miss although its amount is right.
bool matches(const quibra::ai::Item& g, const Want& w) {
  const std::string date = *w.date ? w.date : quibra::ai::transcripts::kToday;
  const bool debt = *w.direction;
  return same_amount(g.amount, w.amount) && g.currency == w.currency &&
         (!*w.category || g.category == w.category) && g.date == date && g.is_debt == debt &&
         (!debt || direction_of(g) == w.direction) && (!*w.person || g.merchant == w.person) &&
         g.is_recurring == (*w.frequency != 0) && (!*w.frequency || g.frequency == w.frequency) &&
         !g.item.empty();
}

// A throw counts as nothing read: each expected item is then a miss, and none is invented.
std::vector<quibra::ai::Item> read(const Case& c, const std::string& language) {
  try {
    return quibra::ai::extract_items(c.said, user(), quibra::ai::transcripts::kToday, language);
  } catch (const std::exception&) {
    return {};  // a language not read
  }
}

Score score(const std::vector<Case>& cases, const std::string& language, bool show_misses) {
  Score s;
  for (const auto& c : cases) {
    auto got = read(c, language);
    // Each item read can satisfy one expected item, the first that matches and is still free, so
    // an expense read once cannot cover two.
    std::vector<bool> taken(got.size(), false);
    bool missed = false;
    for (const auto& w : c.want) {
      ++s.items;
      bool found = false;
      for (std::size_t i = 0; i < got.size() && !found; ++i)
        if (!taken[i] && matches(got[i], w)) taken[i] = found = true;
      s.right += found;
      missed |= !found;
      // Categories are scored apart from matches: an item with the right amount and category
      // counts here even if its date or currency is wrong.
      if (!*w.category) continue;
      ++s.categorised;
      for (const auto& g : got)
        if (same_amount(g.amount, w.amount) && g.category == w.category) {
          ++s.category_right;
          break;
        }
    }
    for (const auto& g : got) {
      // An amount equal to none of the expected ones is invented, whatever its currency. In "taxi
      // to gate 14, 60 dirhams" a reading of 14 adds one to invented and, as the case is flagged,
      // one to non_price; the 60 can still be right.
      bool said = false;
      for (const auto& w : c.want) said |= same_amount(g.amount, w.amount);
      if (said) continue;
      ++s.invented;
      s.non_price += c.has_non_price;
      missed = true;
    }
    if (show_misses && missed) {
      std::printf("  miss %s: %s ->", language.c_str(), c.said);
      for (const auto& g : got)
        std::printf(" [%.2f %s %s%s%s %s]", g.amount, g.currency.c_str(), g.category.c_str(),
                    g.is_debt ? " debt " : "", g.is_debt ? direction_of(g).c_str() : "",
                    g.merchant.c_str());
      std::printf("\n");
    }
  }
  return s;
}

// Nothing to judge counts as 100%. Multiplying by 100.0 first keeps the division out of integers:
// 19 of 20 gives 95.0.
double share(int x, int n) {
  return n ? 100.0 * x / n : 100.0;
}

// The text holds no tab, so in --tsv output the first tab of a line ends the key, and --baseline
// can split there.
std::string figures(const Score& s) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%3d/%-3d %5.1f%% inv %-2d np %-2d cat %5.1f%%", s.right, s.items,
                share(s.right, s.items), s.invented, s.non_price,
                share(s.category_right, s.categorised));
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  bool tsv = false, misses = false;
  std::string encoder_folder;
  std::map<std::string, std::string> before;  // "<language> <part>" -> figures
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--tsv") tsv = true;
    if (a == "--misses") misses = true;  // the tuning part's only
    // An option that needs a value and comes last without one is ignored.
    if (a == "--encoder" && i + 1 < argc) encoder_folder = argv[++i];
    if (a == "--baseline" && i + 1 < argc) {
      std::ifstream in(argv[++i]);
      std::string line;
      while (std::getline(in, line)) {
        auto tab = line.find('\t');
        if (tab != std::string::npos) before[line.substr(0, tab)] = line.substr(tab + 1);
      }
    }
  }
  if (!tsv) std::printf("%-4s %-8s %-44s %s\n", "lang", "part", "before", "now");
  for (const auto& t : reading_tables::tables()) {
    for (int part = 0; part < 2; ++part) {
      const char* name = part ? "held-out" : "tuning";
      auto s = score(part ? t.held_out : t.tuning, t.language, misses && !part);
      // A baseline line is found by this exact text, so both builds compared have to form it the
      // same way; without a match "-" is printed.
      const std::string key = std::string(t.language) + " " + name;
      if (tsv) {
        std::printf("%s\t%s\n", key.c_str(), figures(s).c_str());
        continue;
      }
      auto b = before.find(key);
      std::printf("%-4s %-8s %-44s %s\n", t.language, name,
                  b == before.end() ? "-" : b->second.c_str(), figures(s).c_str());
    }
  }
  if (!tsv)
    std::printf(
        "right/items; inv: amounts never said; np: of them, from numbers that are not prices; "
        "cat: categories right where the table names one\n"
        "goals: >= 95%% right in every language, inv 0, np 0\n");
#ifdef QUIBRA_BENCH_ENCODER
  if (tsv || encoder_folder.empty()) return 0;
  auto encoder = quibra::ai::SentenceEncoder::load(encoder_folder, 2);
  if (!encoder) {
    std::printf("\nno encoder: %s\n", encoder.error().c_str());
    return 1;
  }
  using quibra::ai::CategoryMode;
  const std::pair<const char*, CategoryMode> modes[] = {{"lexicon", CategoryMode::lexicon},
                                                        {"encoder", CategoryMode::encoder},
                                                        {"both", CategoryMode::both}};
  std::printf(
      "\ncategories right where the table names one, and items right, by way of choosing\n");
  std::printf("%-4s %-8s", "lang", "part");
  for (const auto& [name, mode] : modes) std::printf(" %22s", name);
  std::printf("\n");
  for (const auto& t : reading_tables::tables()) {
    for (int part = 0; part < 2; ++part) {
      std::printf("%-4s %-8s", t.language, part ? "held-out" : "tuning");
      for (const auto& [name, mode] : modes) {
        // read passes no mode to extract_items, so the choice is made here, before score, and
        // holds for the calls that follow.
        quibra::ai::use_category_encoder(*encoder, mode);
        auto s = score(part ? t.held_out : t.tuning, t.language, false);
        std::printf("   cat %5.1f%% items %5.1f%%", share(s.category_right, s.categorised),
                    share(s.right, s.items));
      }
      std::printf("\n");
    }
  }
  // One extraction that runs the encoder for every item (by meaning alone), its category texts
  // already embedded as in a server.
  quibra::ai::use_category_encoder(*encoder, CategoryMode::encoder);
  std::vector<double> ms;
  // Round 0 runs the sentences without recording them; round 1 fills ms.
  for (int round = 0; round < 2; ++round)
    for (const auto& t : reading_tables::tables())
      for (const auto* cases : {&t.tuning, &t.held_out})
        for (const auto& c : *cases) {
          auto start = std::chrono::steady_clock::now();
          read(c, t.language);
          if (round == 1)
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
  // The indexes below need sorted samples: of 200, the median is index 100 and p95 index 190.
  std::sort(ms.begin(), ms.end());
  std::printf(
      "one extraction with the encoder, 2 threads: median %.1f ms, p95 %.1f ms, max %.1f ms "
      "(goal <= 50 ms)\n",
      ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back());
#endif
  // Missed goals do not change the exit status; the figures are there to be read.
  return 0;
}
