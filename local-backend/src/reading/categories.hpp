#pragma once
// The category an item's words name: the user's category names and descriptions, and the
// concepts of the lexicon they touch; "other" when nothing does.
#include <memory>
#include <string>
#include <vector>

#include "reading/segment.hpp"

namespace quibra::ai {

class SentenceEncoder;

// How categories are chosen: by the lexicon's words alone (as without an encoder), by meaning
// alone, or by the words first and by meaning where they name none.
enum class CategoryMode { lexicon, encoder, both };

// For every reading from now on; null goes back to the lexicon alone.
void use_category_encoder(std::shared_ptr<const SentenceEncoder> encoder,
                          CategoryMode mode = CategoryMode::both);

// merchant: where it was bought, if said; a brand tells the category too.
std::string pick_category(const std::vector<Token>& tokens, const Context& ctx,
                          const std::string& merchant = "");

}  // namespace quibra::ai
