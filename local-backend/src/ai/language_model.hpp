#pragma once
// The recogniser's loose search: an ARPA bigram model over sentences of the kind people
// dictate here.
#include <functional>
#include <set>
#include <string>

#include "ai/request.hpp"

namespace quibra::ai {

// An ARPA bigram model over sentences of the kind people dictate here, filled with the
// request's own categories, wallets, currencies and dictionary words. Words outside
// `known` are left out.
struct LanguageModel {
  std::string arpa;
  std::set<std::string> words;
};
LanguageModel build_language_model(const Request& request,
                                   const std::function<bool(const std::string&)>& known);

}  // namespace quibra::ai
