#include "ai/conditioning.hpp"

#include <algorithm>
#include <cmath>
#include <random>

namespace quibra::ai {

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

}  // namespace quibra::ai
