#pragma once
// A multilingual sentence encoder (a BERT-shaped checkpoint such as
// sentence-transformers/paraphrase-multilingual-MiniLM-L12-v2, with its SentencePiece model):
// a text becomes one unit-length vector, close to the vectors of texts that mean the same in
// any language. Optional: reading works without it.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace quibra::ai {

class SentenceEncoder {
 public:
  // The folder holds config.json, model.safetensors and sentencepiece.bpe.model.
  static Result<std::shared_ptr<const SentenceEncoder>, std::string> load(
      const std::filesystem::path& folder, int threads = 2);
  ~SentenceEncoder();

  // Safe from any thread; calls take turns.
  std::vector<float> embed(const std::string& text) const;

  struct Model;

 private:
  explicit SentenceEncoder(std::unique_ptr<Model> model);
  std::unique_ptr<Model> model_;
};

float cosine(const std::vector<float>& a, const std::vector<float>& b);

}  // namespace quibra::ai
