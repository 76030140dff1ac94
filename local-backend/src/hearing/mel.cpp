/*
 * Turns audio samples into log-scaled mel band energies, one row per 160-sample step. The
 * constructor precomputes the filterbank and a windowed Fourier basis, so compute needs just two
 * matrix products: frames by basis gives the spectrum, and its power by the filters gives the
 * bands. compute only reads these two matrices.
 */
#include "hearing/mel.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quibra::hearing {

namespace {

constexpr double pi = 3.14159265358979323846;

// Slaney's scale: linear below 1 kHz, logarithmic above.
double hz_to_mel(double hz) {
  // The knee is at 1000 / (200 / 3) = 15 mel and 27 further mel multiply the frequency by 6.4, so
  // 500 Hz gives 7.5 and 6400 Hz gives 42.
  const double step = 200.0 / 3.0, knee_mel = 1000.0 / step, log_step = std::log(6.4) / 27.0;
  return hz < 1000.0 ? hz / step : knee_mel + std::log(hz / 1000.0) / log_step;
}

double mel_to_hz(double mel) {
  const double step = 200.0 / 3.0, knee_mel = 1000.0 / step, log_step = std::log(6.4) / 27.0;
  return mel < knee_mel ? mel * step : 1000.0 * std::exp(log_step * (mel - knee_mel));
}

}  // namespace

ml::Matrix mel_filterbank(int bands) {
  ml::Matrix filters(bands, fft_bins);
  std::vector<double> edges(bands + 2);
  const double top = hz_to_mel(sample_rate / 2.0);
  for (int i = 0; i < bands + 2; ++i) edges[i] = mel_to_hz(top * i / (bands + 1));
  for (int band = 0; band < bands; ++band) {
    const double low = edges[band], centre = edges[band + 1], high = edges[band + 2];
    // A height of 2 / width gives each triangle an area of 1: a band 200 Hz wide peaks at 0.01.
    const double area = 2.0 / (high - low);
    for (int bin = 0; bin < fft_bins; ++bin) {
      const double hz = static_cast<double>(bin) * sample_rate / fft_size;
      const double rising = (hz - low) / (centre - low), falling = (high - hz) / (high - centre);
      filters.row(band)[bin] = static_cast<float>(area * std::max(0.0, std::min(rising, falling)));
    }
  }
  return filters;
}

LogMel::LogMel(int bands) : filters_(mel_filterbank(bands)), basis_(2 * fft_bins, fft_size) {
  for (int n = 0; n < fft_size; ++n) {
    const double window = 0.5 - 0.5 * std::cos(2.0 * pi * n / fft_size);  // periodic Hann
    for (int k = 0; k < fft_bins; ++k) {
      const double angle = 2.0 * pi * k * n / fft_size;
      basis_.row(k)[n] = static_cast<float>(window * std::cos(angle));
      basis_.row(fft_bins + k)[n] = static_cast<float>(-window * std::sin(angle));
    }
  }
}

ml::Matrix LogMel::compute(std::span<const float> pcm, std::int64_t frames,
                           ml::Compute& compute) const {
  const std::int64_t length = frames * hop, pad = fft_size / 2;
  auto sample = [&](std::int64_t i) -> float {  // the padded signal, reflected at both ends
    if (i < 0) i = -i;
    // The end sample is not repeated: index -3 reads 3, and index length reads length - 2. Places
    // beyond pcm read as silence.
    if (i >= length) i = 2 * (length - 1) - i;
    return i >= 0 && i < static_cast<std::int64_t>(pcm.size()) ? pcm[static_cast<std::size_t>(i)]
                                                               : 0.0f;
  };
  ml::Matrix framed(frames, fft_size);
  for (std::int64_t f = 0; f < frames; ++f)
    for (int n = 0; n < fft_size; ++n) framed.row(f)[n] = sample(f * hop + n - pad);
  auto spectrum = compute.linear(framed, ml::Linear{basis_, nullptr});
  ml::Matrix power(frames, fft_bins);
  for (std::int64_t f = 0; f < frames; ++f) {
    const float* re = spectrum.row(f);
    const float* im = re + fft_bins;
    for (int k = 0; k < fft_bins; ++k) power.row(f)[k] = re[k] * re[k] + im[k] * im[k];
  }
  auto mel = compute.linear(power, ml::Linear{filters_, nullptr});
  float top = -1e30f;
  for (auto& value : mel.values) {
    value = std::log10(std::max(value, 1e-10f));
    top = std::max(top, value);
  }
  // Values more than 8 decades below the loudest of the whole clip are raised to that floor, so a
  // result can depend on other frames; with a peak of 0, the range -8 to 0 becomes -1 to 1.
  for (auto& value : mel.values) value = (std::max(value, top - 8.0f) + 4.0f) / 4.0f;
  return mel;
}

}  // namespace quibra::hearing
