// Prints how many seconds of audio ai-process's own decoder reads from each recording given,
// one line per file: tests check what the client recorded against the server's reading.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ai/decode.hpp"

int main(int argc, char** argv) {
  int failures = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto pcm = quibra::ai::decode_to_pcm16k(bytes.str(), 60.0);
    if (!pcm) {
      std::fprintf(stderr, "%s: %s\n", argv[i], pcm.error().message.c_str());
      ++failures;
      continue;
    }
    std::printf("%.3f\n", static_cast<double>(pcm->size()) / quibra::ai::kSampleRate);
  }
  return failures == 0 ? 0 : 1;
}
