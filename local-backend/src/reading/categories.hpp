#pragma once
// The category an item's words name: the user's category names and descriptions, and the
// concepts of the lexicon they touch; "other" when nothing does.
#include <string>
#include <vector>

#include "reading/segment.hpp"

namespace quibra::ai {

std::string pick_category(const std::vector<Token>& tokens, const Context& ctx);

}  // namespace quibra::ai
