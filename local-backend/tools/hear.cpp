// quibra-hear FOLDER FILE.f32 [LANGUAGE [PROMPT]]: what a Whisper folder hears in raw 16 kHz
// floats.
#include <chrono>
#include <fstream>
#include <iostream>
#include <vector>

#include "hearing/whisper.hpp"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: quibra-hear FOLDER FILE.f32 [LANGUAGE [PROMPT]]\n";
    return 2;
  }
  auto began = std::chrono::steady_clock::now();
  auto whisper = quibra::hearing::Whisper::load(argv[1]);
  if (!whisper) {
    std::cerr << whisper.error() << "\n";
    return 1;
  }
  auto loaded = std::chrono::steady_clock::now();
  std::ifstream in(argv[2], std::ios::binary);
  std::vector<float> pcm;
  float sample;
  while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) pcm.push_back(sample);
  quibra::hearing::Whisper::Ask ask;
  if (argc > 3) ask.language = argv[3];
  if (argc > 4) ask.prompt = argv[4];
  ask.candidates = {"en", "fr", "es", "ar"};
  auto heard = (*whisper)->transcribe(pcm, ask);
  auto done = std::chrono::steady_clock::now();
  if (!heard) {
    std::cerr << heard.error() << "\n";
    return 1;
  }
  using ms = std::chrono::milliseconds;
  std::cout << "[" << heard->language << (heard->silence ? ", silence" : "") << "] " << heard->text
            << "\n"
            << "load " << std::chrono::duration_cast<ms>(loaded - began).count() << " ms, heard "
            << pcm.size() / 16000.0 << " s in "
            << std::chrono::duration_cast<ms>(done - loaded).count() << " ms\n";
}
