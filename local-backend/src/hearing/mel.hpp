#pragma once
// Whisper's log-mel front end: 25 ms Hann frames every 10 ms, 80 Slaney mel bands.
#include <cstdint>
#include <span>

#include "ml/ops.hpp"

namespace quibra::hearing {

inline constexpr int sample_rate = 16000;
inline constexpr int fft_size = 400;
inline constexpr int hop = 160;
inline constexpr int fft_bins = fft_size / 2 + 1;

// The [bands, 201] filterbank on the Slaney mel scale, area-normalised (fmin 0, fmax 8 kHz).
ml::Matrix mel_filterbank(int bands);

class LogMel {
 public:
  explicit LogMel(int bands);
  // [frames, bands] for the audio padded with silence to frames·hop samples.
  ml::Matrix compute(std::span<const float> pcm, std::int64_t frames, ml::Compute& compute) const;
  int bands() const { return static_cast<int>(filters_.rows); }

 private:
  ml::Matrix filters_;  // [bands, 201]
  ml::Matrix basis_;    // [2·201, 400]: the Hann-windowed cosines then sines of the DFT
};

}  // namespace quibra::hearing
