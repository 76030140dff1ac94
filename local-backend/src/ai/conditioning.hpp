#pragma once
// The recording made ready for the decoder.
#include <cstdint>
#include <vector>

namespace quibra::ai {

// The recording without the quiet before the first word and after the last. The grammar has
// no silence of its own: a second of quiet while the user settled was heard as words ("eight
// bucks the"), and a recording started and stopped by hand always has some.
std::vector<std::int16_t> without_edge_quiet(const std::vector<std::int16_t>& pcm);

// The recording with a faint, fixed hiss added. Pauses of digital silence (speech synthesis,
// a browser's noise suppression) are nothing the silence model was trained on: without it they
// were heard as short words ("our", "up") and took the description's first words with them.
std::vector<std::int16_t> with_noise_floor(const std::vector<std::int16_t>& pcm);

}  // namespace quibra::ai
