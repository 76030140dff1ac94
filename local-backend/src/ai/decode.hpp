#pragma once
// Any recording the client may send (WebM/Opus, Ogg/Opus, MP4/AAC, MPEG, WAV)
// to 16 kHz mono signed 16-bit samples.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace quibra::ai {

constexpr int kSampleRate = 16000;

struct DecodeError {
  enum class Kind { too_long, undecodable };
  Kind kind;
  std::string message;
  // The code the answer carries: a recording too long for the panel's limit, or any other.
  const char* code() const { return kind == Kind::too_long ? "too_long" : "undecodable_audio"; }
};

// Stops with an error once the audio runs past max_seconds.
Result<std::vector<std::int16_t>, DecodeError> decode_to_pcm16k(std::string_view bytes,
                                                                double max_seconds);

}  // namespace quibra::ai
