/*
 * Loads a BERT checkpoint from a folder and turns a text into one unit-length vector. load checks
 * the configuration, opens the tokenizer, and binds each weight by name and shape, so a folder
 * that does not fit is reported as an error before any text is embedded. embed then cuts the text
 * into pieces, maps them to the checkpoint's ids, runs them through the layers in order and
 * averages the result. The model is not changed after loading, except for the compute object,
 * which callers share under a mutex. cosine compares two such vectors.
 */
#include "reading/encoder.hpp"

#include <sentencepiece_processor.h>

#include <cmath>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ml/ops.hpp"
#include "ml/safetensors.hpp"
#include "ml/weights.hpp"
#include "reading/text.hpp"

namespace quibra::ai {
namespace {

// Past this many pieces a category or an item's words say nothing more.
constexpr std::size_t kMaxPieces = 64;
// The checkpoint's own ids for the sentence marks and unknown pieces; SentencePiece's ids
// are shifted by one past them.
constexpr std::int64_t kStart = 0, kEnd = 2, kUnknown = 3, kPieceOffset = 1;

// One transformer block: query, key, value and out serve the attention, up and down the
// feed-forward step that widens each position and narrows it again. Each half has its own norm.
struct Layer {
  ml::Linear query, key, value, out, up, down;
  ml::Norm attention_norm, output_norm;
};

}  // namespace

// Keeps the weights alive beside the views and layers that use them; type is a bare pointer and
// owns nothing.
struct SentenceEncoder::Model {
  sentencepiece::SentencePieceProcessor pieces;
  std::unique_ptr<ml::Weights> weights;
  ml::View words, positions;
  const float* type = nullptr;
  ml::Norm embedding_norm;
  std::vector<Layer> layers;
  std::int64_t width = 0, heads = 0, vocabulary = 0, max_positions = 0;
  mutable std::mutex mutex;  // one Compute, used by one caller at a time
  mutable std::unique_ptr<ml::Compute> compute;
};

SentenceEncoder::SentenceEncoder(std::unique_ptr<Model> model) : model_(std::move(model)) {}
// Defined here because Model is incomplete in the header, and unique_ptr needs the full type to
// delete it.
SentenceEncoder::~SentenceEncoder() = default;

Result<std::shared_ptr<const SentenceEncoder>, std::string> SentenceEncoder::load(
    const std::filesystem::path& folder, int threads) {
  auto model = std::make_unique<Model>();
  std::ifstream config_file(folder / "config.json");
  // With exceptions off, a missing or broken file gives a discarded value, caught just below.
  auto config = nlohmann::json::parse(config_file, nullptr, false);
  if (config.is_discarded() || !config.is_object())
    return fail("config.json is missing or not JSON in " + folder.string());
  // A missing field reads as 0, which the checks below refuse.
  auto field = [&](const char* name) { return config.value(name, std::int64_t{0}); };
  model->width = field("hidden_size");
  model->heads = field("num_attention_heads");
  model->vocabulary = field("vocab_size");
  model->max_positions = field("max_position_embeddings");
  const auto layers = field("num_hidden_layers"), inner = field("intermediate_size");
  const float eps = config.value("layer_norm_eps", 1e-12f);
  // The width must divide evenly among the heads: 384 over 12 gives 32 each. The vocabulary must
  // reach past kUnknown, since embed falls back to that id.
  if (config.value("model_type", "") != "bert" || model->width <= 0 || model->heads <= 0 ||
      model->width % model->heads != 0 || layers <= 0 || layers > 48 || inner <= 0 ||
      model->vocabulary <= kUnknown || model->max_positions < 8)
    return fail("config.json does not describe a BERT encoder");

  auto status = model->pieces.Load((folder / "sentencepiece.bpe.model").string());
  if (!status.ok()) return fail("sentencepiece.bpe.model: " + status.ToString());

  auto file = ml::SafeTensors::open(folder / "model.safetensors");
  if (!file) return fail(file.error());
  model->weights = std::make_unique<ml::Weights>(*file);
  auto& w = *model->weights;
  // A lambda, so that an error from any TRY comes back to one place, where the file's name is put
  // in front of it.
  auto read = [&]() -> Result<Unit, std::string> {
    const auto d = model->width;
    model->words = TRY(w.matrix("embeddings.word_embeddings.weight", model->vocabulary, d));
    model->positions =
        TRY(w.matrix("embeddings.position_embeddings.weight", model->max_positions, d));
    // The table has two rows, but only the start of the first is kept: a text is a single segment,
    // so every position gets type 0.
    model->type = TRY(w.flat("embeddings.token_type_embeddings.weight", 2, d)).values;
    model->embedding_norm = TRY(w.norm("embeddings.LayerNorm", d, eps));
    for (std::int64_t i = 0; i < layers; ++i) {
      const std::string p = "encoder.layer." + std::to_string(i) + ".";
      Layer l;
      l.query = TRY(w.linear(p + "attention.self.query", d, d));
      l.key = TRY(w.linear(p + "attention.self.key", d, d));
      l.value = TRY(w.linear(p + "attention.self.value", d, d));
      l.out = TRY(w.linear(p + "attention.output.dense", d, d));
      l.attention_norm = TRY(w.norm(p + "attention.output.LayerNorm", d, eps));
      // Shapes are given as output, then input: up goes from d to inner, down from inner back to
      // d.
      l.up = TRY(w.linear(p + "intermediate.dense", inner, d));
      l.down = TRY(w.linear(p + "output.dense", d, inner));
      l.output_norm = TRY(w.norm(p + "output.LayerNorm", d, eps));
      model->layers.push_back(l);
    }
    return Unit{};
  };
  if (auto r = read(); !r) return fail("model.safetensors: " + r.error());
  model->compute = std::make_unique<ml::Compute>(threads);
  // The constructor is private, so make_shared could not call it.
  return std::shared_ptr<const SentenceEncoder>(new SentenceEncoder(std::move(model)));
}

std::vector<float> SentenceEncoder::embed(const std::string& text) const {
  const Model& m = *model_;
  std::vector<int> pieces;
  m.pieces.Encode(normalize(text), &pieces);
  // Cut before the marks are added, so the ids number at most 66.
  if (pieces.size() > kMaxPieces) pieces.resize(kMaxPieces);
  std::vector<std::int64_t> ids = {kStart};
  for (int p : pieces) {
    // SentencePiece's 0 is its unknown piece and gets the checkpoint's own id, 3; the others move
    // up by one, so 5 becomes 6. An id outside the vocabulary would read past the word table, so
    // it becomes unknown too.
    std::int64_t id = p == 0 ? kUnknown : p + kPieceOffset;
    ids.push_back(id < m.vocabulary ? id : kUnknown);
  }
  ids.push_back(kEnd);
  const auto n = static_cast<std::int64_t>(ids.size()), d = m.width;

  // Taken only now, so texts can be cut into pieces in parallel; the compute object is used from
  // here on.
  std::lock_guard lock(m.mutex);
  ml::Compute& compute = *m.compute;
  ml::Matrix x = ml::embed(m.words, ids.data(), n);
  // Word, position and type vectors are summed before the first norm, the order a BERT checkpoint
  // is trained with.
  for (std::int64_t i = 0; i < n; ++i) {
    ml::add(x.row(i), m.positions.row(i), d);
    ml::add(x.row(i), m.type, d);
  }
  ml::layer_norm(x.data(), n, d, m.embedding_norm);
  ml::Matrix mixed(n, d);
  const ml::Compute::Heads heads{static_cast<int>(m.heads), static_cast<int>(d / m.heads)};
  for (const auto& l : m.layers) {
    auto q = compute.linear(x, l.query);
    auto k = compute.linear(x, l.key);
    auto v = compute.linear(x, l.value);
    compute.attention(q.data(), d, n, k.data(), d, v.data(), d, n, heads, false, 0, mixed.data(),
                      d);
    // The attention's result is added to its input and only then normalised. The feed-forward half
    // below does the same, and swapping the steps would not match the trained weights.
    ml::add(x.data(), compute.linear(mixed, l.out).data(), n * d);
    ml::layer_norm(x.data(), n, d, l.attention_norm);
    auto hidden = compute.linear(x, l.up);
    ml::gelu(hidden.data(), hidden.rows * hidden.cols);
    ml::add(x.data(), compute.linear(hidden, l.down).data(), n * d);
    ml::layer_norm(x.data(), n, d, l.output_norm);
  }
  // The mean of every position, at unit length.
  std::vector<float> out(static_cast<std::size_t>(d), 0.0f);
  // The start and end marks count as positions, so n is at least 2 even for an empty text. There
  // is no padding to leave out, as one text is run at a time.
  for (std::int64_t i = 0; i < n; ++i)
    for (std::int64_t j = 0; j < d; ++j) out[j] += x.row(i)[j] / static_cast<float>(n);
  double norm = 0;
  for (float v : out) norm += static_cast<double>(v) * v;
  norm = std::sqrt(norm);
  // An all-zero vector stays as it is instead of being divided by zero.
  if (norm > 0)
    for (float& v : out) v = static_cast<float>(v / norm);
  return out;
}

// Only a dot product, which equals the cosine because embed returns unit vectors; others must be
// scaled first. For {0.6, 0.8} and {0.8, 0.6} it gives 0.96. Vectors that are empty or differ in
// size give 0, which is below the likeness a category needs.
float cosine(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double dot = 0;
  for (std::size_t i = 0; i < a.size(); ++i) dot += static_cast<double>(a[i]) * b[i];
  return static_cast<float>(dot);
}

}  // namespace quibra::ai
