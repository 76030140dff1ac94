#include "ai/recognizer.hpp"

#include <set>

#include "ai/passes.hpp"
#include "reading/extract.hpp"

namespace quibra::ai {

Recognizer::Recognizer(std::string model_dir, std::string adaptation_tools)
    : model_dir_(std::move(model_dir)),
      adaptation_(model_dir_ + "/en-us", std::move(adaptation_tools)) {}

Recognizer::~Recognizer() = default;

Result<std::string, std::string> Recognizer::transcribe(const std::vector<std::int16_t>& pcm,
                                                        const Request& request, Search search) {
  if (auto r = pronunciations_.load(model_dir_); !r) return fail(r.error());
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
  auto known = [&](const std::string& w) { return pronunciations_.known(w) || own.count(w) > 0; };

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
    const std::string dict = pronunciations_.dictionary_for(grammar.words);
    // The first pass weighs each frame against 16 of every codebook's Gaussians rather than
    // the default 4: a voice unlike those the model learnt falls between many of them, and
    // what this pass mishears the adaptation learns. The adapted pass keeps 4: there, 16
    // lost as many sentences as it won.
    std::vector<std::string> first_args = args;
    first_args.insert(first_args.end(), {"-topn", "16"});
    auto heard = decode_with(hmm, first_args, grammar.jsgf, dict, audio);
    // A grammar pocketsphinx refuses is no reason to fail the request; the model remains.
    if (heard && !heard->empty()) {
      std::string first = best_amount_words(hmm, dict, *heard, audio);
      first =
          with_words_the_model_heard(hmm, dict, grammar.words, grammar.currency_words, first,
                                     build_language_model(request, known), pronunciations_, audio);
      if (search == Search::grammar_unadapted) return first;
      return heard_again_adapted(hmm, args, grammar.jsgf, dict, first, audio, adaptation_,
                                 grammar.currency_words);
    }
  }
  LanguageModel model = build_language_model(request, known);
  auto heard =
      decode_with(hmm, {"-lm"}, model.arpa, pronunciations_.dictionary_for(model.words), audio);
  if (!heard) return fail("cannot load the speech model in " + model_dir_);
  return heard;
}

}  // namespace quibra::ai
