/*
 * Builds a bigram language model in ARPA text by making up statements and counting which word
 * follows which. Word pools come from built-in lists and from the request, and templates draw from
 * them to form sentences. Words that known rejects are left out while counting. The counts then
 * become base-ten log probabilities, with a little taken from each seen pair to pay for unseen
 * ones. The drawing helpers share one random generator, so an added draw or template changes the
 * sentences after it.
 */
#include "ai/language_model.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "ai/speech_words.hpp"
#include "reading/text.hpp"

namespace quibra::ai {
namespace {

const std::vector<std::string> kDates = {
    "today",          "yesterday",       "this morning", "this evening",
    "last night",     "last monday",     "last friday",  "on monday",
    "on tuesday",     "on wednesday",    "on thursday",  "on friday",
    "on saturday",    "on sunday",       "two days ago", "the day before yesterday",
    "on march third", "on the fifteenth"};
const std::vector<std::string> kPeriods = {"every month", "every week",    "every year",
                                           "monthly",     "weekly",        "yearly",
                                           "each month",  "every quarter", "each year"};

}  // namespace

LanguageModel build_language_model(const Request& request,
                                   const std::function<bool(const std::string&)>& known) {
  // The seed is fixed so that, within one build, the same request and dictionary give the same
  // model.
  std::mt19937 rng(20240601);
  auto pick = [&](const std::vector<std::string>& from) -> std::string {
    // With an empty list, size minus one would wrap around to a huge index.
    if (from.empty()) return "";
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
  };

  // The last two start as copies of the built-in lists and grow with the request. The other three
  // start empty and get a fallback below, so that no template is left with a gap.
  std::vector<std::string> currencies, categories, wallets, things = spoken_things(),
                                                            names = spoken_people();
  for (const auto& c : request.currencies) {
    for (const auto& f : c.spoken_forms) currencies.push_back(join(words_of(f)));
    if (!c.display_name.empty()) currencies.push_back(join(words_of(c.display_name)) + "s");
  }
  if (currencies.empty()) currencies = {"dollars", "euros", "dirhams"};
  for (const auto& c : request.categories) {
    for (const auto& n : c.names) categories.push_back(join(words_of(n)));
    // Descriptions are prose, so words of up to three letters, such as "for" or "and", are not
    // taken as things.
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

  // Four draws in ten give 1 to 99, four give 100 to 999, and two give 1000 to 20000, so small and
  // middling sums dominate.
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
  // Each call draws afresh, so a template that names money twice gets two separate amounts.
  auto money = [&] { return amount() + " " + pick(currencies); };

  // Corrections such as "no it was" stand beside first statements, so both kinds of speech get
  // counts. The lambdas hold references to the pools and the generator, and must not outlive this
  // call.
  std::vector<std::function<std::string()>> templates = {
      [&] { return thing() + " " + money(); },
      [&] {
        return thing() + " at " + pick(names) + " " + money() + " from my " + pick(wallets) +
               " wallet";
      },
      [&] { return thing() + " " + pick(kDates) + " " + money() + " " + pick(categories); },
      [&] {
        return thing() + " to " + pick(spoken_places()) + " " + pick(kDates) + " " + money() + " " +
               pick(categories);
      },
      [&] {
        return thing() + " with friends " + pick(kDates) + " " + money() + " at " +
               pick(spoken_places());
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
    // Taking turns rather than drawing a template keeps them even: 4000 sentences over 21
    // templates use each one 190 or 191 times.
    std::string sentence = templates[static_cast<std::size_t>(n) % templates.size()]();
    std::vector<std::string> words = {"<s>"};
    // Dropping an unknown word makes its neighbours adjacent, so they are counted as a pair.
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
    // Half a sighting ranks such a word below any that was counted. The total grows with it, so
    // this has to run before any probability is worked out.
    for (const auto& p : phrases)
      for (const auto& w : words_of(p))
        if (known(w) && !uni.count(w)) uni[w] = 0.5, total += 0.5;
  };
  add_floor(things);
  add_floor(names);

  constexpr double kDiscount = 0.5;
  // For each word, the number of different words seen after it, and the sum of those words' own
  // unigram probabilities.
  std::map<std::string, double> followers, follower_mass;
  for (const auto& [pair, count] : bi) {
    followers[pair.first] += 1;
    follower_mass[pair.first] += uni[pair.second] / total;
  }
  std::ostringstream arpa;
  // The header states how many lines each section has, so no entry may be added to either map from
  // here on.
  arpa << "\\data\\\nngram 1=" << uni.size() << "\nngram 2=" << bi.size() << "\n\n\\1-grams:\n";
  for (const auto& [w, count] : uni) {
    double p = w == "<s>" ? -99.0 : std::log10(count / total);
    double seen = followers.count(w) ? followers[w] : 0;
    double backoff = 0;
    // The share taken from seen pairs is spread over the words not seen here. A word counted 10
    // times with 4 different followers frees 0.5 * 4 / 10 = 0.2; if those followers hold 0.2 of
    // the unigram mass, the weight is 0.2 / 0.8 = 0.25, about -0.6 as a log. The floors keep the
    // log and the division defined. A word without followers keeps 0, a weight of one.
    if (seen > 0 && w != "</s>") {
      double left = kDiscount * seen / uni[w];
      double mass = 1.0 - follower_mass[w];
      backoff = std::log10(std::max(left, 1e-9) / std::max(mass, 1e-6));
    }
    arpa << p << " " << w << " " << backoff << "\n";
  }
  arpa << "\n\\2-grams:\n";
  // A stored pair has a count of at least 1, so the log stays defined after the discount. A pair
  // seen 3 times after a word counted 10 times gets 2.5 / 10. Pairs are the highest order here and
  // carry no backoff weight.
  for (const auto& [pair, count] : bi)
    arpa << std::log10((count - kDiscount) / uni[pair.first]) << " " << pair.first << " "
         << pair.second << "\n";
  arpa << "\n\\end\\\n";
  LanguageModel out{arpa.str(), {}};
  // The sentence markers are in the model but are not words to be spoken, so they stay out of the
  // list.
  for (const auto& [w, count] : uni)
    if (w[0] != '<') out.words.insert(w);
  return out;
}

}  // namespace quibra::ai
