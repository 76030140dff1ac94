#include "ai/recognizer.hpp"

#include <pocketsphinx.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>

#include "ai/decode.hpp"
#include "ai/extract.hpp"

namespace quibra::ai {
namespace {

const char* const kOnes[] = {"zero",    "one",     "two",       "three",    "four",
                             "five",    "six",     "seven",     "eight",    "nine",
                             "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                             "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
const char* const kTens[] = {"",      "",      "twenty",  "thirty", "forty",
                             "fifty", "sixty", "seventy", "eighty", "ninety"};

// Every word an amount is said with.
const std::set<std::string>& amount_words() {
  static const std::set<std::string> words = [] {
    std::set<std::string> out = {"hundred", "thousand", "point", "and"};
    for (const char* w : kOnes) out.insert(w);
    for (const char* w : kTens)
      if (*w) out.insert(w);
    out.erase("zero");
    return out;
  }();
  return words;
}

std::string number_words(int n) {
  if (n < 20) return kOnes[n];
  if (n < 100) return std::string(kTens[n / 10]) + (n % 10 ? std::string(" ") + kOnes[n % 10] : "");
  if (n < 1000) {
    std::string rest = n % 100 ? number_words(n % 100) : "";
    return std::string(kOnes[n / 100]) + " hundred" +
           (rest.empty() ? "" : (n % 7 == 0 ? " and " : " ") + rest);
  }
  std::string rest = n % 1000 ? number_words(n % 1000) : "";
  return number_words(n / 1000) + " thousand" + (rest.empty() ? "" : " " + rest);
}

// Amount words the model takes for one another: a tens word for another ("ninety" heard as
// "twenty"), "ten" for "two", "twenty" or "thirty". Teens are left out: aligned alone,
// "fifteen" fits a "fifty" better than "fifty" does.
std::vector<std::string> confusable_amount_words(const std::string& word) {
  if (word == "two") return {"ten"};
  if (word == "ten") return {"two", "twenty", "thirty"};
  const auto* tens_end = std::end(kTens);
  if (std::find(std::begin(kTens) + 2, tens_end, word) == tens_end) return {};
  std::vector<std::string> out;
  if (word == "twenty" || word == "thirty") out.push_back("ten");
  for (const auto* tens = std::begin(kTens) + 2; tens != tens_end; ++tens)
    if (*tens != word) out.push_back(*tens);
  return out;
}

const std::vector<std::string> kThings = {
    "groceries", "coffee",     "lunch",        "dinner",      "breakfast", "taxi",        "bus",
    "train",     "fuel",       "gas",          "parking",     "rent",      "electricity", "water",
    "internet",  "phone",      "subscription", "pharmacy",    "medicine",  "doctor",      "cinema",
    "movie",     "tickets",    "clothes",      "shoes",       "books",     "gift",        "pizza",
    "sandwich",  "snacks",     "restaurant",   "supermarket", "market",    "bread",       "milk",
    "fruit",     "vegetables", "gym",          "insurance",   "netflix",   "spotify",     "uber",
    "flight",    "hotel",      "haircut",      "laundry",     "drinks",    "tea",         "burger"};
const std::vector<std::string> kPeople = {"sam",  "karim", "ali",  "john",    "sarah", "mohamed",
                                          "anna", "david", "omar", "yasmine", "paul",  "maria"};
const std::vector<std::string> kPlaces = {
    "work",        "home",        "the office", "the restaurant", "the supermarket",
    "the airport", "the station", "the market"};
const std::vector<std::string> kDates = {
    "today",          "yesterday",       "this morning", "this evening",
    "last night",     "last monday",     "last friday",  "on monday",
    "on tuesday",     "on wednesday",    "on thursday",  "on friday",
    "on saturday",    "on sunday",       "two days ago", "the day before yesterday",
    "on march third", "on the fifteenth"};
const std::vector<std::string> kPeriods = {"every month", "every week",    "every year",
                                           "monthly",     "weekly",        "yearly",
                                           "each month",  "every quarter", "each year"};

template <typename Words>
std::string join(const Words& words, std::string_view separator = " ") {
  std::string s;
  for (const auto& w : words) {
    if (!s.empty()) s += separator;
    s += w;
  }
  return s;
}

}  // namespace

LanguageModel build_language_model(const Request& request,
                                   const std::function<bool(const std::string&)>& known) {
  std::mt19937 rng(20240601);
  auto pick = [&](const std::vector<std::string>& from) -> std::string {
    if (from.empty()) return "";
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
  };

  std::vector<std::string> currencies, categories, wallets, things = kThings, names = kPeople;
  for (const auto& c : request.currencies) {
    for (const auto& f : c.spoken_forms) currencies.push_back(join(words_of(f)));
    if (!c.display_name.empty()) currencies.push_back(join(words_of(c.display_name)) + "s");
  }
  if (currencies.empty()) currencies = {"dollars", "euros", "dirhams"};
  for (const auto& c : request.categories) {
    for (const auto& n : c.names) categories.push_back(join(words_of(n)));
    for (const auto& w : words_of(c.description))
      if (w.size() > 3) things.push_back(w);
  }
  for (const auto& w : request.wallets) {
    wallets.push_back(join(words_of(w.name)));
    for (const auto& x : words_of(w.description))
      if (x.size() > 3) things.push_back(x);
  }
  if (wallets.empty()) wallets = {"personal"};
  for (const auto& h : request.dictionary_hints) {
    // The user's words may be things, shops or people; they are offered in all three places.
    things.push_back(join(words_of(h)));
    names.push_back(join(words_of(h)));
  }
  if (categories.empty()) categories = {"other"};

  auto amount = [&]() {
    int kind = std::uniform_int_distribution<int>(0, 9)(rng);
    int n = kind < 4   ? std::uniform_int_distribution<int>(1, 99)(rng)
            : kind < 8 ? std::uniform_int_distribution<int>(100, 999)(rng)
                       : std::uniform_int_distribution<int>(1000, 20000)(rng);
    std::string s = number_words(n);
    if (kind == 9 && n < 100)
      s += " point " + number_words(std::uniform_int_distribution<int>(1, 9)(rng));
    return s;
  };
  auto thing = [&] { return pick(things); };
  auto money = [&] { return amount() + " " + pick(currencies); };

  std::vector<std::function<std::string()>> templates = {
      [&] { return thing() + " " + money(); },
      [&] {
        return thing() + " at " + pick(names) + " " + money() + " from my " + pick(wallets) +
               " wallet";
      },
      [&] { return thing() + " " + pick(kDates) + " " + money() + " " + pick(categories); },
      [&] {
        return thing() + " to " + pick(kPlaces) + " " + pick(kDates) + " " + money() + " " +
               pick(categories);
      },
      [&] {
        return thing() + " with friends " + pick(kDates) + " " + money() + " at " + pick(kPlaces);
      },
      [&] { return "i paid " + money() + " for " + thing() + " " + pick(kDates); },
      [&] { return "i spent " + money() + " on " + thing() + " at " + pick(names); },
      [&] { return thing() + " subscription " + money() + " recurring " + pick(kPeriods); },
      [&] { return thing() + " " + money() + " " + pick(kPeriods); },
      [&] { return "i owe " + pick(names) + " " + money() + " due on " + pick(kDates); },
      [&] { return "i lent " + pick(names) + " " + money(); },
      [&] { return "i borrowed " + money() + " from " + pick(names); },
      [&] { return pick(names) + " owes me " + money(); },
      [&] { return thing() + " " + money() + " and " + thing() + " " + money(); },
      [&] { return thing() + " " + money() + " with my " + pick(wallets) + " card"; },
      [&] { return "no it was " + money(); },
      [&] { return "change the category to " + pick(categories); },
      [&] { return "change the wallet to " + pick(wallets); },
      [&] {
        return "remove the " + pick({"first", "second", "third", "last"}) + " one";
      },
      [&] { return "it was " + pick(kDates); },
      [&] {
        return "the " + pick({"first", "second", "third"}) + " one was " + money();
      },
  };

  // Counting bigrams over a few thousand sentences is quick and gives every word a place.
  std::map<std::string, double> uni;
  std::map<std::pair<std::string, std::string>, double> bi;
  double total = 0;
  for (int n = 0; n < 4000; ++n) {
    std::string sentence = templates[static_cast<std::size_t>(n) % templates.size()]();
    std::vector<std::string> words = {"<s>"};
    for (const auto& w : words_of(sentence))
      if (known(w)) words.push_back(w);
    words.push_back("</s>");
    for (std::size_t i = 0; i < words.size(); ++i) {
      uni[words[i]] += 1;
      total += 1;
      if (i > 0) bi[{words[i - 1], words[i]}] += 1;
    }
  }
  // Every word the user named stays reachable even when no sentence used it.
  auto add_floor = [&](const std::vector<std::string>& phrases) {
    for (const auto& p : phrases)
      for (const auto& w : words_of(p))
        if (known(w) && !uni.count(w)) uni[w] = 0.5, total += 0.5;
  };
  add_floor(things);
  add_floor(names);

  constexpr double kDiscount = 0.5;
  std::map<std::string, double> followers, follower_mass;
  for (const auto& [pair, count] : bi) {
    followers[pair.first] += 1;
    follower_mass[pair.first] += uni[pair.second] / total;
  }
  std::ostringstream arpa;
  arpa << "\\data\\\nngram 1=" << uni.size() << "\nngram 2=" << bi.size() << "\n\n\\1-grams:\n";
  for (const auto& [w, count] : uni) {
    double p = w == "<s>" ? -99.0 : std::log10(count / total);
    double seen = followers.count(w) ? followers[w] : 0;
    double backoff = 0;
    if (seen > 0 && w != "</s>") {
      double left = kDiscount * seen / uni[w];
      double mass = 1.0 - follower_mass[w];
      backoff = std::log10(std::max(left, 1e-9) / std::max(mass, 1e-6));
    }
    arpa << p << " " << w << " " << backoff << "\n";
  }
  arpa << "\n\\2-grams:\n";
  for (const auto& [pair, count] : bi)
    arpa << std::log10((count - kDiscount) / uni[pair.first]) << " " << pair.first << " "
         << pair.second << "\n";
  arpa << "\n\\end\\\n";
  LanguageModel out{arpa.str(), {}};
  for (const auto& [w, count] : uni)
    if (w[0] != '<') out.words.insert(w);
  return out;
}

namespace {

// Words people put around an amount that the lists above do not hold.
const std::vector<std::string> kCommonWords = {
    "a",      "an",        "the",    "at",      "to",       "for",     "from",   "my",
    "with",   "and",       "on",     "in",      "of",       "our",     "some",   "i",
    "me",     "paid",      "spent",  "bought",  "owe",      "owes",    "lent",   "borrowed",
    "due",    "recurring", "bill",   "bills",   "ticket",   "visit",   "new",    "car",
    "card",   "cash",      "wallet", "friends", "fee",      "fees",    "shop",   "store",
    "family", "kids",      "trip",   "repair",  "delivery", "order",   "cafe",   "juice",
    "water",  "gas",       "oil",    "meat",    "fish",     "chicken", "school", "course",
    "class",  "tip",       "wifi",   "mobile",  "recharge", "credit",  "top",    "up"};
const std::vector<std::string> kWeekdays = {"monday", "tuesday",  "wednesday", "thursday",
                                            "friday", "saturday", "sunday"};

bool is_jsgf_word(const std::string& w) {
  if (w.empty()) return false;
  bool letter = false;
  for (unsigned char c : w) {
    if (c >= 'a' && c <= 'z')
      letter = true;
    else if (c != '\'' && !(c >= '0' && c <= '9'))
      return false;
  }
  return letter;
}

std::string alternatives(const std::set<std::string>& phrases) {
  return join(phrases, " | ");
}

}  // namespace

Grammar build_grammar(const Request& request,
                      const std::function<bool(const std::string&)>& known) {
  Grammar out;
  // A phrase is usable only when every word of it can be pronounced.
  auto usable = [&](const std::vector<std::string>& words) {
    if (words.empty()) return false;
    for (const auto& w : words)
      if (!is_jsgf_word(w) || !known(w)) return false;
    return true;
  };
  auto note = [&](const std::vector<std::string>& words) {
    for (const auto& w : words) out.words.insert(w);
  };

  // Counted amounts take the plural ("forty dirhams"), only "one" the singular: the
  // distinction is what keeps the number's last syllable from being heard as a currency.
  std::set<std::string> many, single;
  for (const auto& c : request.currencies) {
    std::set<std::string> forms;
    for (const auto& f : c.spoken_forms) forms.insert(join(words_of(f)));
    if (!c.display_name.empty()) {
      forms.insert(join(words_of(c.display_name)));
      forms.insert(join(words_of(c.display_name)) + "s");
    }
    for (const auto& f : forms) {
      auto words = words_of(f);
      // A code ("usd", "mad") is read out letter by letter or as another word; no one says it.
      if (!usable(words) || f == fold(c.code)) continue;
      note(words);
      (forms.count(f + "s") ? single : many).insert(f);
      out.currency_words.insert(words.begin(), words.end());
    }
  }
  if (many.empty()) {
    for (const char* f : {"dollars", "euros", "dirhams"}) many.insert(f);
    for (const char* f : {"dollar", "euro", "dirham"}) single.insert(f);
    note({"dollars", "euros", "dirhams", "dollar", "euro", "dirham"});
    out.currency_words = {"dollars", "euros", "dirhams", "dollar", "euro", "dirham"};
  }

  std::set<std::string> structural = {"every",     "each",    "last",      "this",    "today",
                                      "yesterday", "morning", "afternoon", "evening", "night",
                                      "day",       "week",    "month",     "quarter", "year",
                                      "daily",     "weekly",  "monthly",   "yearly"};
  structural.insert(amount_words().begin(), amount_words().end());
  structural.erase("and");
  for (const auto& d : kWeekdays) structural.insert(d);
  note(std::vector<std::string>(structural.begin(), structural.end()));
  for (const auto& f : many) structural.insert(f);
  for (const auto& f : single) structural.insert(f);

  // Everything else a description, a place, a person or a wallet may be said with, one word
  // at a time so that any order of them is heard.
  std::set<std::string> loose;
  auto offer = [&](const std::string& text) {
    for (const auto& w : words_of(text))
      if (usable({w}) && !structural.count(w)) loose.insert(w);
  };
  for (const auto* list : {&kThings, &kPeople, &kPlaces, &kCommonWords})
    for (const auto& w : *list) offer(w);
  for (const auto& c : request.categories) {
    for (const auto& n : c.names) offer(n);
    offer(c.description);
  }
  for (const auto& w : request.wallets) {
    offer(w.name);
    offer(w.description);
  }
  for (const auto& h : request.dictionary_hints) offer(h);
  note(std::vector<std::string>(loose.begin(), loose.end()));

  std::ostringstream g;
  g << "#JSGF V1.0;\ngrammar expense;\n"
    << "<digit> = one | two | three | four | five | six | seven | eight | nine;\n"
    << "<teen> = ten | eleven | twelve | thirteen | fourteen | fifteen | sixteen | seventeen | "
       "eighteen | nineteen;\n"
    << "<tens> = twenty | thirty | forty | fifty | sixty | seventy | eighty | ninety;\n"
    << "<below100> = <digit> | <teen> | <tens> [<digit>];\n"
    << "<below1000> = <below100> | <digit> hundred [[and] <below100>];\n"
    << "<number> = <below1000> [thousand [[and] <below1000>]] [point <digit>+];\n"
    << "<many> = " << alternatives(many) << ";\n";
  if (!single.empty())
    g << "<single> = " << alternatives(single) << ";\n"
      << "<money> = <number> <many> | one <single>;\n";
  else
    g << "<money> = <number> <many>;\n";
  g << "<weekday> = " << alternatives({kWeekdays.begin(), kWeekdays.end()}) << ";\n"
    << "<unit> = day | week | month | quarter | year;\n"
    << "<when> = today | yesterday | this (morning | afternoon | evening | week | month) | "
       "last (night | week | month | <weekday>) | <weekday> | (every | each) <unit> | daily | "
       "weekly | monthly | yearly;\n"
    << "<word> = " << alternatives(loose) << ";\n"
    << "<free> = <word> | <when>;\n"
    << "public <said> = <free>* <money> (<free>+ <money>)* <free>*;\n";
  out.jsgf = g.str();
  return out;
}

std::string guess_pronunciation(const std::string& word) {
  static const std::vector<std::pair<std::string, std::string>> kRules = {
      {"eau", "OW"}, {"tch", "CH"}, {"sch", "SH"},  {"ch", "SH"},  {"sh", "SH"}, {"th", "T"},
      {"ph", "F"},   {"ck", "K"},   {"ng", "NG"},   {"qu", "K"},   {"ou", "UW"}, {"oo", "UW"},
      {"ee", "IY"},  {"ea", "IY"},  {"ai", "EY"},   {"ay", "EY"},  {"ei", "EY"}, {"oi", "W AA"},
      {"au", "OW"},  {"ie", "IY"},  {"an", "AA N"}, {"gn", "N Y"}, {"ll", "L"},  {"ss", "S"},
      {"tt", "T"},   {"mm", "M"},   {"nn", "N"},    {"rr", "R"},   {"pp", "P"},  {"ff", "F"},
      {"a", "AA"},   {"b", "B"},    {"d", "D"},     {"e", "EH"},   {"f", "F"},   {"h", "HH"},
      {"i", "IY"},   {"j", "ZH"},   {"k", "K"},     {"l", "L"},    {"m", "M"},   {"n", "N"},
      {"o", "OW"},   {"p", "P"},    {"q", "K"},     {"r", "R"},    {"s", "S"},   {"t", "T"},
      {"u", "UW"},   {"v", "V"},    {"w", "W"},     {"x", "K S"},  {"y", "IY"},  {"z", "Z"}};
  std::string phones;
  for (std::size_t i = 0; i < word.size();) {
    char c = word[i];
    std::string next = i + 1 < word.size() ? word.substr(i + 1, 1) : "";
    if (c == 'c' || c == 'g') {
      bool soft = next == "e" || next == "i" || next == "y";
      if (c == 'c' && next == "h") {
        phones += " SH";
        i += 2;
        continue;
      }
      phones += c == 'c' ? (soft ? " S" : " K") : (soft ? " ZH" : " G");
      ++i;
      continue;
    }
    // A final "e" or "s" after a vowel sound is mostly silent in the names this meets.
    if (c == 'e' && i + 1 == word.size() && i > 1) break;
    bool matched = false;
    for (const auto& [letters, sound] : kRules) {
      if (word.compare(i, letters.size(), letters) != 0) continue;
      phones += " " + sound;
      i += letters.size();
      matched = true;
      break;
    }
    if (!matched) return {};  // digits or letters outside a-z: no guess
  }
  return phones.empty() ? phones : phones.substr(1);
}

Recognizer::Recognizer(std::string model_dir, std::string adaptation_tools)
    : model_dir_(std::move(model_dir)),
      adaptation_(model_dir_ + "/en-us", std::move(adaptation_tools)) {}

Recognizer::~Recognizer() = default;

Result<Unit, std::string> Recognizer::load() {
  std::lock_guard lock(mu_);
  if (loaded_) return Unit{};
  std::ifstream in(model_dir_ + "/cmudict-en-us.dict");
  if (!in) return fail("cannot read the pronunciations in " + model_dir_);
  std::string line;
  while (std::getline(in, line)) {
    auto space = line.find(' ');
    if (space == std::string::npos) continue;
    std::string word = line.substr(0, std::min(space, line.find('(')));
    known_.insert(word);
    pronunciations_[word] += line + "\n";
  }
  // As Moroccans (and speech synthesis) say them; the dictionary has one form or none.
  for (const char* extra :
       {"dirham D IH R HH AE M", "dirham(2) D ER AH M", "dirhams(2) D IH R HH AE M Z",
        "dirhams(3) D ER R AH M Z", "dh D IY EY CH",
        // Tens as American speech says them, with the "t" flapped; the dictionary only has
        // that form for "thirty".
        "twenty(3) T W EH N D IY", "forty(2) F AO R D IY", "fifty(2) F IH F D IY",
        "sixty(2) S IH K S D IY", "seventy(3) S EH V AH N D IY", "eighty(2) EY D IY",
        "ninety(2) N AY N D IY",
        // Offered with the things people pay for; the dictionary predates it, and the
        // spelling guess says "flicks" as "fleeks".
        "netflix N EH T F L IH K S"}) {
    std::string line = extra;
    std::string word = line.substr(0, std::min(line.find(' '), line.find('(')));
    known_.insert(word);
    pronunciations_[word] += line + "\n";
  }
  loaded_ = true;
  return Unit{};
}

std::string Recognizer::dictionary_for(const std::set<std::string>& words) const {
  std::string dict;
  for (const auto& w : words) {
    auto found = pronunciations_.find(w);
    if (found != pronunciations_.end()) {
      dict += found->second;
      continue;
    }
    std::string guess = guess_pronunciation(w);
    if (!guess.empty()) dict += w + " " + guess + "\n";
  }
  return dict;
}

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

Result<std::string, std::string> decode_with(const std::string& hmm,
                                             const std::vector<std::string>& search,
                                             const std::string& search_text,
                                             const std::string& dict,
                                             const std::vector<std::int16_t>& pcm) {
  auto decoder = open_decoder(hmm, search, search_text, dict);
  if (!decoder) return fail(decoder.error());
  return hear(decoder->get(), pcm).text;
}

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

// The sentence heard with each amount word replaced by the neighbour (a confusable amount word)
// that fits the sound best, each aligned on its own: with every number to choose from, the
// grammar's search loses paths, and kept "twenty" where "ninety", aligned alone, fits the
// sound better. Each word is weighed with the words either side of it over just their stretch
// of the recording, so that thirty seconds full of amounts costs about as much as one.
std::string best_amount_words(const std::string& hmm, const std::string& dict,
                              const std::string& heard, const std::vector<std::int16_t>& pcm,
                              const std::vector<std::string>& model_args = {}) {
  const auto words = words_of(heard);
  if (std::none_of(words.begin(), words.end(),
                   [](const auto& w) { return !confusable_amount_words(w).empty(); }))
    return heard;
  // Every candidate has as many words; the phone count must not weigh in.
  std::vector<std::string> search = {"-jsgf",  "-fsgusefiller", "no",     "-beam", "1e-80",
                                     "-pbeam", "1e-80",         "-wbeam", "1e-60"};
  search.insert(search.end(), model_args.begin(), model_args.end());
  auto decoder = open_decoder(hmm, search, forced_grammar(words), dict);
  if (!decoder || hear(decoder->get(), pcm).text.empty()) return heard;
  const auto spans = spans_of(decoder->get());
  if (spans.size() != words.size()) return heard;

  constexpr std::size_t kSamplesPerFrame = kSampleRate / 100;
  auto chosen = words;
  int searches = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    auto others = confusable_amount_words(words[i]);
    if (others.empty()) continue;
    std::size_t first = i > 0 ? i - 1 : i, last = std::min(i + 1, words.size() - 1);
    std::size_t from = static_cast<std::size_t>(std::max(spans[first].from, 0)) * kSamplesPerFrame;
    std::size_t to =
        std::min(pcm.size(), static_cast<std::size_t>(spans[last].to + 1) * kSamplesPerFrame);
    if (from >= to) continue;
    const std::vector<std::int16_t> stretch(pcm.begin() + static_cast<long>(from),
                                            pcm.begin() + static_cast<long>(to));
    std::vector<std::string> around(words.begin() + static_cast<long>(first),
                                    words.begin() + static_cast<long>(last) + 1);
    others.insert(others.begin(), words[i]);
    std::optional<std::int32_t> best;
    for (const auto& candidate : others) {
      around[i - first] = candidate;
      std::string name = "stretch" + std::to_string(++searches);
      if (ps_set_jsgf_string(decoder->get(), name.c_str(), forced_grammar(around).c_str()) < 0 ||
          ps_set_search(decoder->get(), name.c_str()) < 0)
        continue;
      Heard h = hear(decoder->get(), stretch);
      if (!h.text.empty() && (!best || h.score > *best)) {
        best = h.score;
        chosen[i] = candidate;
      }
    }
  }
  return join(chosen);
}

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

std::vector<std::int16_t> without_edge_quiet(const std::vector<std::int16_t>& pcm) {
  // Frames of 20 ms: speech starts where a frame comes within 35 dB of the loudest one, and
  // a quarter of a second either side keeps the softest onsets and endings.
  constexpr std::size_t kFrame = 320, kMargin = 4000;
  std::vector<double> energy;
  for (std::size_t at = 0; at + kFrame <= pcm.size(); at += kFrame) {
    double sum = 0;
    for (std::size_t i = at; i < at + kFrame; ++i) sum += static_cast<double>(pcm[i]) * pcm[i];
    energy.push_back(sum / kFrame);
  }
  double loudest = energy.empty() ? 0 : *std::max_element(energy.begin(), energy.end());
  if (loudest <= 0) return pcm;
  const double threshold = loudest * std::pow(10.0, -3.5);
  std::size_t first = 0, last = energy.size();
  while (energy[first] < threshold) ++first;
  while (energy[last - 1] < threshold) --last;
  std::size_t from = first * kFrame > kMargin ? first * kFrame - kMargin : 0;
  std::size_t to = std::min(pcm.size(), last * kFrame + kMargin);
  return {pcm.begin() + static_cast<long>(from), pcm.begin() + static_cast<long>(to)};
}

std::vector<std::int16_t> with_noise_floor(const std::vector<std::int16_t>& pcm) {
  // Far below any microphone's own hiss (a standard deviation of 4 in 32768), and the same
  // on every call so that a recording is always heard the same way.
  std::mt19937 rng(16000);
  std::normal_distribution<double> hiss(0.0, 4.0);
  std::vector<std::int16_t> out(pcm.size());
  for (std::size_t i = 0; i < pcm.size(); ++i)
    out[i] = static_cast<std::int16_t>(std::clamp(pcm[i] + hiss(rng), -32768.0, 32767.0));
  return out;
}

std::string Recognizer::heard_again_adapted(const std::string& hmm,
                                            const std::vector<std::string>& args,
                                            const std::string& jsgf, const std::string& dict,
                                            const std::string& first,
                                            const std::vector<std::int16_t>& audio) {
  char dir_template[] = "/tmp/quibra-adapt-XXXXXX";
  if (!mkdtemp(dir_template)) return first;
  const std::string dir = dir_template;
  std::string out = first;
  if (auto transform = adaptation_.estimate(audio, words_of(first), dict, dir)) {
    const std::vector<std::string> adapted = {"-mllr", *transform};
    auto with = args;
    with.insert(with.end(), adapted.begin(), adapted.end());
    auto again = decode_with(hmm, with, jsgf, dict, audio);
    if (again && !again->empty()) out = best_amount_words(hmm, dict, *again, audio, adapted);
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return out;
}

std::string Recognizer::with_words_the_model_heard(const std::string& hmm, const std::string& dict,
                                                   const std::set<std::string>& grammar_words,
                                                   const std::set<std::string>& currency_words,
                                                   const std::string& first,
                                                   const LanguageModel& model,
                                                   const std::vector<std::int16_t>& audio) {
  auto loose = decode_with(hmm, {"-lm"}, model.arpa, dictionary_for(model.words), audio);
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

Result<std::string, std::string> Recognizer::transcribe(const std::vector<std::int16_t>& pcm,
                                                        const Request& request, Search search) {
  if (auto r = load(); !r) return fail(r.error());
  const std::string hmm = model_dir_ + "/en-us";
  // Decoding time grows with every word offered; a user's dictionary stays far below this,
  // and a request with more must not hold a worker for minutes.
  constexpr std::size_t kMaxHints = 500;
  if (request.dictionary_hints.size() > kMaxHints) {
    Request fewer = request;
    fewer.dictionary_hints.resize(kMaxHints);
    return transcribe(pcm, fewer, search);
  }

  const std::vector<std::int16_t> audio = with_noise_floor(without_edge_quiet(pcm));

  // The request's own words are always offered, guessed when the dictionary lacks them.
  std::set<std::string> own;
  auto add_own = [&](const std::string& text) {
    for (const auto& w : words_of(text)) own.insert(w);
  };
  for (const auto& h : request.dictionary_hints) add_own(h);
  for (const auto& c : request.categories)
    for (const auto& n : c.names) add_own(n);
  for (const auto& w : request.wallets) add_own(w.name);
  for (const auto& c : request.currencies)
    for (const auto& f : c.spoken_forms) add_own(f);
  auto known = [&](const std::string& w) { return known_.count(w) > 0 || own.count(w) > 0; };

  // A first statement in English is held to the grammar; a correction ("remove the second
  // one") or French speech needs the looser model.
  bool first_english = search != Search::language_model_only && !request.is_correction &&
                       language_of(request.language, "") == "en";
  if (first_english) {
    Grammar grammar = build_grammar(request, known);
    // Wide beams: with the narrow grammar the search is small, and narrow beams lose the
    // only path that ends in a complete sentence. Silences are left to the short words of
    // the grammar: with fillers, a pause slightly off (another resampler is enough) made
    // most recordings end outside the grammar, and "dirhams" was heard as "dollars" more
    // often. Favouring longer words keeps "fifteen" whole after "coffee" instead of "eighteen".
    const std::vector<std::string> args = {"-jsgf",  "-wip",          "1e-4",   "-beam", "1e-80",
                                           "-pbeam", "1e-80",         "-wbeam", "1e-60", "-pip",
                                           "1.5",    "-fsgusefiller", "no"};
    const std::string dict = dictionary_for(grammar.words);
    auto heard = decode_with(hmm, args, grammar.jsgf, dict, audio);
    // A grammar pocketsphinx refuses is no reason to fail the request; the model remains.
    if (heard && !heard->empty()) {
      std::string first = best_amount_words(hmm, dict, *heard, audio);
      first = with_words_the_model_heard(hmm, dict, grammar.words, grammar.currency_words, first,
                                         build_language_model(request, known), audio);
      if (search == Search::grammar_unadapted) return first;
      return heard_again_adapted(hmm, args, grammar.jsgf, dict, first, audio);
    }
  }
  LanguageModel model = build_language_model(request, known);
  auto heard = decode_with(hmm, {"-lm"}, model.arpa, dictionary_for(model.words), audio);
  if (!heard) return fail("cannot load the speech model in " + model_dir_);
  return heard;
}

}  // namespace quibra::ai
