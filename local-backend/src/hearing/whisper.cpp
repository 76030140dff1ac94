/*
 * Turns 16 kHz samples into text with a Whisper checkpoint. Loading fills one WhisperModel from
 * the config, weights, tokenizer and generation settings, and after that transcription just reads
 * it. For a window of sound the path runs from log-mel frames through encode(), whose rows feed a
 * Decoding, which is then stepped token by token, taking the likeliest token at each step. The
 * Decoding caches belong to one call and depend on one encoder result, so a new encoder pass needs
 * a new Decoding, and a new prompt needs a reset first.
 */
#include "hearing/whisper.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "hearing/mel.hpp"
#include "hearing/tokenizer.hpp"
#include "ml/ops.hpp"
#include "ml/weights.hpp"

namespace quibra::hearing {

using ml::Compute;
using ml::Linear;
using ml::Matrix;
using ml::Norm;
using ml::View;

// Projections of one attention block. All four are width × width; the heads are split inside
// Compute::attention, not here.
struct Attention {
  Linear query, key, value, out;
};

// One encoder block in pre-norm form: a norm is applied to the input of its sublayer, and the
// sublayer's result is added to the un-normed values.
struct EncoderLayer {
  Norm attention_norm;
  Attention attention;
  Norm mlp_norm;
  Linear fc1, fc2;
};

// Same pre-norm form as the encoder, with the cross-attention to the encoder's rows between
// self-attention and the feed-forward part. step() relies on this order.
struct DecoderLayer {
  Norm self_norm;
  Attention self;
  Norm cross_norm;
  Attention cross;
  Norm mlp_norm;
  Linear fc1, fc2;
};

// Filled once by Whisper::load and used as const afterwards. The views and raw bias pointers refer
// to tensors kept alive by `weights`, so it has to live as long as they are used.
struct WhisperModel {
  std::int64_t width = 0, encoder_heads = 0, decoder_heads = 0, vocabulary = 0, mel_bins = 0;
  std::int64_t source_positions = 0, target_positions = 0;
  int threads = 2;
  std::unique_ptr<ml::Weights> weights;  // owns the mapped file and any widened tensors
  View conv1, conv2;
  const float* conv1_bias = nullptr;
  const float* conv2_bias = nullptr;
  View encoder_positions;
  std::vector<EncoderLayer> encoder;
  Norm encoder_norm;
  View tokens, decoder_positions;
  std::vector<DecoderLayer> decoder;
  Norm decoder_norm;
  Tokenizer tokenizer;
  std::unique_ptr<LogMel> mel;
  std::vector<bool> suppressed;  // at every step
  // Banned only while no text token has been chosen yet; decode applies these on top of
  // `suppressed`.
  std::vector<std::int64_t> suppressed_first;
  std::map<std::string, std::int64_t> languages;  // "fr" → its token
  std::int64_t start = 0, end = 0, transcribe = 0, no_timestamps = 0, previous = 0, no_speech = 0;
  std::int64_t first_special = 0;  // ids from here on are never text
};

namespace {

// Width of one attention head. Loading refuses a checkpoint whose width is not heads × 64, for
// example 6 heads need a width of 384, so the steps can pass this constant on unchecked.
constexpr std::int64_t head_size = 64;
// Positions the encoder sees past the end of the speech: cutting closer makes the decoder loop.
constexpr std::int64_t window_margin = 128;
// Dictionary words go in as the previous text; the reference decoder allows up to half the context.
constexpr std::size_t most_prompt_tokens = 223;
// Upper bound on the text of one window. The room left after the prompt may be smaller, in which
// case decode uses that instead.
constexpr std::int64_t most_text_tokens = 224;

// Turns both an unopenable file and a parse exception into an error text, so callers handle a
// single kind of failure.
Result<nlohmann::json, std::string> read_json(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return fail("cannot read " + file.string());
  try {
    return nlohmann::json::parse(in);
  } catch (const std::exception& e) {
    return fail(file.string() + " is not JSON: " + e.what());
  }
}

// Shared by encoder self-attention, decoder self-attention and cross-attention, which differ only
// in the tensor name prefix.
Result<Attention, std::string> attention_of(ml::Weights& weights, const std::string& prefix,
                                            std::int64_t width) {
  Attention attention;
  attention.query = TRY(weights.linear(prefix + ".q_proj", width, width));
  // Whisper's key projection has no bias tensor, so the lookup must not ask for one.
  attention.key = TRY(weights.linear(prefix + ".k_proj", width, width, false));
  attention.value = TRY(weights.linear(prefix + ".v_proj", width, width));
  attention.out = TRY(weights.linear(prefix + ".out_proj", width, width));
  return attention;
}

// Stops at the first tensor that is missing or misshapen and leaves the model half filled, so the
// caller must drop it on failure. Layers are appended, so it has to run once on a fresh model.
Result<Unit, std::string> load_weights(WhisperModel& model, std::int64_t encoder_layers,
                                       std::int64_t decoder_layers, std::int64_t ffn_encoder,
                                       std::int64_t ffn_decoder) {
  auto& weights = *model.weights;
  const auto d = model.width;
  // The kernel spans 3 frames of all input channels, taken as one flat row per output channel:
  // with 80 mel bins a row has 240 values.
  model.conv1 = TRY(weights.flat("model.encoder.conv1.weight", d, model.mel_bins * 3));
  model.conv1_bias = TRY(weights.vector("model.encoder.conv1.bias", d));
  model.conv2 = TRY(weights.flat("model.encoder.conv2.weight", d, d * 3));
  model.conv2_bias = TRY(weights.vector("model.encoder.conv2.bias", d));
  model.encoder_positions =
      TRY(weights.matrix("model.encoder.embed_positions.weight", model.source_positions, d));
  for (std::int64_t i = 0; i < encoder_layers; ++i) {
    const std::string prefix = "model.encoder.layers." + std::to_string(i);
    EncoderLayer layer;
    layer.attention_norm = TRY(weights.norm(prefix + ".self_attn_layer_norm", d));
    layer.attention = TRY(attention_of(weights, prefix + ".self_attn", d));
    layer.mlp_norm = TRY(weights.norm(prefix + ".final_layer_norm", d));
    layer.fc1 = TRY(weights.linear(prefix + ".fc1", ffn_encoder, d));
    layer.fc2 = TRY(weights.linear(prefix + ".fc2", d, ffn_encoder));
    model.encoder.push_back(layer);
  }
  model.encoder_norm = TRY(weights.norm("model.encoder.layer_norm", d));
  // Used twice: to embed the input tokens and, in Decoding::step, as the output projection that
  // gives the logits.
  model.tokens = TRY(weights.matrix("model.decoder.embed_tokens.weight", model.vocabulary, d));
  model.decoder_positions =
      TRY(weights.matrix("model.decoder.embed_positions.weight", model.target_positions, d));
  for (std::int64_t i = 0; i < decoder_layers; ++i) {
    const std::string prefix = "model.decoder.layers." + std::to_string(i);
    DecoderLayer layer;
    layer.self_norm = TRY(weights.norm(prefix + ".self_attn_layer_norm", d));
    layer.self = TRY(attention_of(weights, prefix + ".self_attn", d));
    layer.cross_norm = TRY(weights.norm(prefix + ".encoder_attn_layer_norm", d));
    layer.cross = TRY(attention_of(weights, prefix + ".encoder_attn", d));
    layer.mlp_norm = TRY(weights.norm(prefix + ".final_layer_norm", d));
    layer.fc1 = TRY(weights.linear(prefix + ".fc1", ffn_decoder, d));
    layer.fc2 = TRY(weights.linear(prefix + ".fc2", d, ffn_decoder));
    model.decoder.push_back(layer);
  }
  model.decoder_norm = TRY(weights.norm("model.decoder.layer_norm", d));
  return Unit{};
}

// Reports through `error` instead of returning a failure, so a run of fields can be read and
// checked once at the end. A later bad field overwrites an earlier message. The returned number
// must not be used while `error` is set.
std::int64_t integer_field(const nlohmann::json& config, const char* name, std::int64_t low,
                           std::int64_t high, std::string& error) {
  if (!config.contains(name) || !config[name].is_number_integer()) {
    error = std::string("config.json has no ") + name;
    return 0;
  }
  auto value = config[name].get<std::int64_t>();
  if (value < low || value > high) error = std::string("config.json: ") + name + " is out of range";
  return value;
}

// Everything one transcription owns: nothing here is shared with another call.
class Decoding {
 public:
  // Keeps references to the model and compute, which must outlive this object. Of `heard` just the
  // row count is stored, since its content is already projected into the cross caches.
  Decoding(const WhisperModel& model, Compute& compute, const Matrix& heard)
      : model_(model), compute_(compute), source_(heard.rows) {
    // Cross-attention keys and values depend on the encoder's rows alone, so they are computed
    // once here rather than at each token.
    for (const auto& layer : model.decoder) {
      cross_keys_.push_back(compute.linear(heard, layer.cross.key));
      cross_values_.push_back(compute.linear(heard, layer.cross.value));
    }
    reset();
  }

  // Forgets the tokens fed so far but keeps the cross caches, so the same sound can be decoded
  // again from another prompt.
  void reset() {
    length_ = 0;
    self_keys_.assign(model_.decoder.size(), Matrix(model_.target_positions, model_.width));
    self_values_.assign(model_.decoder.size(), Matrix(model_.target_positions, model_.width));
  }

  std::int64_t length() const { return length_; }

  // Feeds tokens after those already seen; returns the logits after the last one.
  std::vector<float> step(const std::vector<std::int64_t>& ids) {
    // Needs at least one id, because the last row is read below, and length_ + n must not pass
    // target_positions, the row count of the caches and of the position table.
    const auto n = static_cast<std::int64_t>(ids.size()), d = model_.width;
    Matrix x = ml::embed(model_.tokens, ids.data(), n);
    // Positions continue from the tokens already cached: after a 4-token prompt the next token
    // gets position row 4.
    for (std::int64_t i = 0; i < n; ++i)
      ml::add(x.row(i), model_.decoder_positions.row(length_ + i), d);
    Matrix normed(n, d), mixed(n, d);
    const Compute::Heads heads{static_cast<int>(model_.decoder_heads), static_cast<int>(head_size)};
    for (std::size_t l = 0; l < model_.decoder.size(); ++l) {
      const auto& layer = model_.decoder[l];
      ml::layer_norm(x.data(), normed.data(), n, d, layer.self_norm);
      // The new keys and values go straight into the cache behind the old ones, so earlier tokens
      // are not projected again.
      compute_.linear(normed, layer.self.key, self_keys_[l].row(length_));
      compute_.linear(normed, layer.self.value, self_values_[l].row(length_));
      auto query = compute_.linear(normed, layer.self.query);
      // Queries cover the n new tokens, keys and values all length_ + n. With 4 cached tokens and
      // 1 new one, one query looks at 5 rows. The flag and offset keep a token in a multi-token
      // prompt from looking at those after it.
      compute_.attention(query.data(), d, n, self_keys_[l].data(), d, self_values_[l].data(), d,
                         length_ + n, heads, true, length_, mixed.data(), d);
      ml::add(x.data(), compute_.linear(mixed, layer.self.out).data(), n * d);

      ml::layer_norm(x.data(), normed.data(), n, d, layer.cross_norm);
      // Here the new tokens look at the encoder's rows. The whole recording is already known, so
      // no causal limit applies.
      query = compute_.linear(normed, layer.cross.query);
      compute_.attention(query.data(), d, n, cross_keys_[l].data(), d, cross_values_[l].data(), d,
                         source_, heads, false, 0, mixed.data(), d);
      ml::add(x.data(), compute_.linear(mixed, layer.cross.out).data(), n * d);

      ml::layer_norm(x.data(), normed.data(), n, d, layer.mlp_norm);
      auto hidden = compute_.linear(normed, layer.fc1);
      ml::gelu(hidden.data(), hidden.rows * hidden.cols);
      ml::add(x.data(), compute_.linear(hidden, layer.fc2).data(), n * d);
    }
    // Moved on only after the last layer, since all layers write their cache rows at the same old
    // length_.
    length_ += n;
    Matrix last(1, d);
    // Only the last token's logits decide what comes next, so the earlier rows of a prompt skip
    // this norm and the costly product with the whole vocabulary.
    ml::layer_norm(x.row(n - 1), last.data(), 1, d, model_.decoder_norm);
    std::vector<float> logits(static_cast<std::size_t>(model_.vocabulary));
    // The embedding table doubles as the output layer, without a bias: a logit is the product of
    // the final state and that token's embedding.
    compute_.linear(last, Linear{model_.tokens, nullptr}, logits.data());
    return logits;
  }

 private:
  const WhisperModel& model_;
  Compute& compute_;
  std::int64_t source_;
  // One matrix per decoder layer. The cross ones have source_ rows; the self ones have
  // target_positions rows, of which the first length_ are filled.
  std::vector<Matrix> cross_keys_, cross_values_, self_keys_, self_values_;
  std::int64_t length_ = 0;
};

// Returns one row per position, half as many as there are mel frames. The mel may hold at most 2 ×
// source_positions frames, or the position table would be read past its end.
Matrix encode(const WhisperModel& model, Compute& compute, const Matrix& mel) {
  auto x = compute.conv1d(mel, model.conv1.values, model.conv1_bias, model.width, 3, 1, 1);
  ml::gelu(x.data(), x.rows * x.cols);
  // The stride of 2 halves the length: 3000 mel frames become 1500 positions. The first
  // convolution keeps the length, with stride 1 and padding 1 around a kernel of 3.
  x = compute.conv1d(x, model.conv2.values, model.conv2_bias, model.width, 3, 2, 1);
  ml::gelu(x.data(), x.rows * x.cols);
  const auto n = x.rows, d = model.width;
  for (std::int64_t i = 0; i < n; ++i) ml::add(x.row(i), model.encoder_positions.row(i), d);
  // Scratch reused by all layers; x itself carries the running sum from layer to layer.
  Matrix normed(n, d), mixed(n, d);
  const Compute::Heads heads{static_cast<int>(model.encoder_heads), static_cast<int>(head_size)};
  for (const auto& layer : model.encoder) {
    ml::layer_norm(x.data(), normed.data(), n, d, layer.attention_norm);
    auto query = compute.linear(normed, layer.attention.query);
    auto key = compute.linear(normed, layer.attention.key);
    auto value = compute.linear(normed, layer.attention.value);
    compute.attention(query.data(), d, n, key.data(), d, value.data(), d, n, heads, false, 0,
                      mixed.data(), d);
    ml::add(x.data(), compute.linear(mixed, layer.attention.out).data(), n * d);
    ml::layer_norm(x.data(), normed.data(), n, d, layer.mlp_norm);
    auto hidden = compute.linear(normed, layer.fc1);
    ml::gelu(hidden.data(), hidden.rows * hidden.cols);
    ml::add(x.data(), compute.linear(hidden, layer.fc2).data(), n * d);
  }
  ml::layer_norm(x.data(), n, d, model.encoder_norm);
  return x;
}

// The tail repeats one block of tokens over and over: the decoder is looping.
std::size_t loop_start(const std::vector<std::int64_t>& tokens) {
  const std::size_t n = tokens.size();
  for (std::size_t period = 1; period <= 32; ++period) {
    // The shorter the block, the more copies are needed: 8 for a single token, 5 for blocks of 2
    // or 3, and 3 for blocks of 4 to 32 tokens.
    const std::size_t copies = period == 1 ? 8 : period <= 3 ? 5 : 3;
    if (n < period * copies) continue;
    bool repeats = true;
    // Comparing each token with the one a period later proves all copies equal. With 20 tokens,
    // period 4 and 3 copies, i runs from 8 to 15.
    for (std::size_t i = n - period * copies; i + period < n && repeats; ++i)
      repeats = tokens[i] == tokens[i + period];
    // In that example the result is 20 - 8 = 12, so tokens 8 to 11, the first copy, stay.
    if (repeats) return n - period * (copies - 1);  // keep the first copy
  }
  // Stands for "no loop"; callers must test for it before using the result as a length.
  return std::string::npos;
}

// Speech rises and falls: a recording whose loud frames are not clearly above its quiet ones
// is steady noise (hiss, hum), where the model would otherwise guess at words.
bool is_steady(std::span<const float> pcm) {
  constexpr std::size_t frame = 400;  // 25 ms
  std::vector<float> levels;
  // A last piece shorter than a frame is ignored.
  for (std::size_t at = 0; at + frame <= pcm.size(); at += frame) {
    double energy = 0;
    for (std::size_t i = at; i < at + frame; ++i) energy += static_cast<double>(pcm[i]) * pcm[i];
    levels.push_back(static_cast<float>(energy / frame));
  }
  // Under 8 full frames, 200 ms, there is too little to compare, so the recording goes on to the
  // model.
  if (levels.size() < 8) return false;
  std::sort(levels.begin(), levels.end());
  // The 10th and 95th percentiles instead of the extremes, so a single click or gap does not
  // decide. With 100 frames these are the sorted entries 10 and 95; both indexes stay below the
  // size.
  const float quiet = levels[levels.size() / 10], loud = levels[levels.size() * 95 / 100];
  // Levels are mean squares, so a factor of 4 is about 6 dB. All-zero sound gives 0 < 0 and is not
  // steady, which is why transcribe checks the peak separately.
  return loud < 4.0f * quiet;  // under 6 dB between them
}

// Text of blanks alone becomes empty: the first search finds nothing and the erase takes
// everything.
std::string trimmed(std::string text) {
  const char* blanks = " \t\n\r";
  text.erase(0, text.find_first_not_of(blanks));
  auto last = text.find_last_not_of(blanks);
  text.erase(last == std::string::npos ? 0 : last + 1);
  return text;
}

// Outcome of one greedy run. log_probability sums over the chosen tokens, including the end token
// if it was reached, which is not stored in `tokens`. `looped` means the repeated tail was cut
// off.
struct Pass {
  std::vector<std::int64_t> tokens;
  double log_probability = 0.0;
  bool looped = false;
};

}  // namespace

// Everything is read and checked into a local model, which is handed out only at the very end, so
// a failure part-way returns a message and no half-loaded object.
Result<std::shared_ptr<const Whisper>, std::string> Whisper::load(
    const std::filesystem::path& folder, WhisperOptions options) {
  auto config = read_json(folder / "config.json");
  if (!config) return fail(config.error());
  if (!config->is_object() || !config->contains("model_type") ||
      (*config)["model_type"] != "whisper")
    return fail(folder.string() +
                " does not hold a Whisper model (config.json's model_type is not \"whisper\")");
  auto model = std::make_shared<WhisperModel>();
  std::string error;
  model->width = integer_field(*config, "d_model", 64, 4096, error);
  model->encoder_heads = integer_field(*config, "encoder_attention_heads", 1, 64, error);
  model->decoder_heads = integer_field(*config, "decoder_attention_heads", 1, 64, error);
  const auto encoder_layers = integer_field(*config, "encoder_layers", 1, 64, error);
  const auto decoder_layers = integer_field(*config, "decoder_layers", 1, 64, error);
  const auto ffn_encoder = integer_field(*config, "encoder_ffn_dim", 1, 65536, error);
  const auto ffn_decoder = integer_field(*config, "decoder_ffn_dim", 1, 65536, error);
  model->vocabulary = integer_field(*config, "vocab_size", 51000, 60000, error);
  model->mel_bins = integer_field(*config, "num_mel_bins", 80, 128, error);
  model->source_positions = integer_field(*config, "max_source_positions", 1500, 1500, error);
  model->target_positions = integer_field(*config, "max_target_positions", 64, 4096, error);
  // One check covers all fields above. It must come before the sizes are used to look up tensors.
  if (!error.empty()) return fail(error);
  if (model->width != model->encoder_heads * head_size ||
      model->width != model->decoder_heads * head_size)
    return fail(std::string("config.json: heads of other than 64 values are not supported"));
  model->threads = std::max(1, options.threads);

  auto file = ml::SafeTensors::open(folder / "model.safetensors");
  if (!file) return fail(file.error());
  model->weights = std::make_unique<ml::Weights>(*file);
  if (auto loaded = load_weights(*model, encoder_layers, decoder_layers, ffn_encoder, ffn_decoder);
      !loaded)
    return fail("model.safetensors: " + loaded.error());

  auto tokenizer = Tokenizer::load(folder);
  if (!tokenizer) return fail(tokenizer.error());
  model->tokenizer = std::move(*tokenizer);

  auto generation = read_json(folder / "generation_config.json");
  if (!generation) return fail(generation.error());
  const auto& g = *generation;
  // Also compares the id with the vocabulary size, because these ids later index the logits.
  // Failures collect in `error`, checked once below.
  auto special = [&](const char* name) {
    auto id = model->tokenizer.special(name);
    if (id < 0 || id >= model->vocabulary) error = std::string("the tokenizer has no ") + name;
    return id;
  };
  model->start = special("<|startoftranscript|>");
  model->end = special("<|endoftext|>");
  model->transcribe = special("<|transcribe|>");
  model->no_timestamps = special("<|notimestamps|>");
  model->previous = special("<|startofprev|>");
  // The token goes by either of two names. The first lookup bypasses the lambda so that a miss
  // does not set `error` before the second name has been tried.
  model->no_speech = model->tokenizer.special("<|nospeech|>");
  if (model->no_speech < 0) model->no_speech = special("<|nocaptions|>");
  if (!error.empty()) return fail(error);
  model->first_special = model->end;
  if (!g.contains("lang_to_id") || !g["lang_to_id"].is_object())
    return fail(
        std::string("generation_config.json has no lang_to_id: not a multilingual Whisper model"));
  for (auto& [name, id] : g["lang_to_id"].items()) {
    if (!id.is_number_integer() || id.get<std::int64_t>() <= model->start ||
        id.get<std::int64_t>() >= model->vocabulary)
      return fail("generation_config.json: bad id for " + name);
    // Strips the markers: "<|fr|>" has 6 characters, so 2 are kept from offset 2, giving "fr".
    if (name.size() > 4 && name.starts_with("<|") && name.ends_with("|>"))
      model->languages[name.substr(2, name.size() - 4)] = id.get<std::int64_t>();
  }
  model->suppressed.assign(static_cast<std::size_t>(model->vocabulary), false);
  // Ids after the end token are control tokens and must not be chosen as text. The end token
  // itself is left out of this loop, since choosing it is how decoding stops.
  for (std::int64_t id = model->end + 1; id < model->vocabulary; ++id) model->suppressed[id] = true;
  for (const char* list : {"suppress_tokens", "begin_suppress_tokens"}) {
    if (!g.contains(list)) continue;
    for (auto& id : g[list]) {
      // Checked here because decoding uses these ids as direct indexes without looking again.
      if (!id.is_number_integer() || id.get<std::int64_t>() < 0 ||
          id.get<std::int64_t>() >= model->vocabulary)
        return fail(std::string("generation_config.json: bad id in ") + list);
      if (std::string(list) == "suppress_tokens")
        model->suppressed[id.get<std::int64_t>()] = true;
      else
        model->suppressed_first.push_back(id.get<std::int64_t>());
    }
  }
  model->mel = std::make_unique<LogMel>(static_cast<int>(model->mel_bins));
  return std::make_shared<const Whisper>(std::move(model));
}

// The only error it returns is a missed deadline; a recording without speech is a normal result
// with `silence` set. The deadline is tested between encoder passes and decoder steps, so a call
// can overrun it by the length of one of them.
Result<Whisper::Heard, std::string> Whisper::transcribe(std::span<const float> pcm16k,
                                                        const Ask& ask) const {
  const WhisperModel& model = *model_;
  auto past_deadline = [&] { return std::chrono::steady_clock::now() > ask.deadline; };
  const std::string too_long = "the recording could not be heard before its deadline";

  // The model hears 30 s at a time: a longer recording is heard window after window, each in
  // the language the first one was heard in.
  const auto window_samples = static_cast<std::size_t>(model.source_positions * 2 * hop);
  // Calls itself for the pieces, none longer than a window, so it nests one level deep: 70 s
  // become 30, 30 and 10 s. The deadline is a point in time shared by all pieces, and if one
  // misses it the text gathered so far is dropped.
  if (pcm16k.size() > window_samples) {
    Heard whole{"", ask.language, true};
    Ask next = ask;
    for (std::size_t at = 0; at < pcm16k.size(); at += window_samples) {
      auto part =
          TRY(transcribe(pcm16k.subspan(at, std::min(window_samples, pcm16k.size() - at)), next));
      // Skipped before its language is looked at, so a guess made on a silent window does not fix
      // the language of the rest.
      if (part.silence) continue;
      if (next.language.empty()) next.language = whole.language = part.language;
      whole.text += (whole.text.empty() ? "" : " ") + part.text;
      whole.silence = false;
    }
    return whole;
  }

  // A recording with no sound at all is silence without asking the model.
  float loudest = 0.0f;
  for (float sample : pcm16k) loudest = std::max(loudest, std::fabs(sample));
  // The peak test catches near-zero sound, which is_steady would let through.
  if (pcm16k.empty() || loudest < 1e-3f || is_steady(pcm16k)) return Heard{"", ask.language, true};

  auto audio = pcm16k;
  Compute compute(model.threads);

  // Two mel frames are asked for per position because the second convolution halves them.
  auto listen = [&](std::int64_t positions) {
    auto mel = model.mel->compute(audio, positions * 2, compute);
    return encode(model, compute, mel);
  };
  // One position covers 2 × hop samples, 20 ms, rounded up. 5 s of sound give 250 positions, and
  // with the margin 378 are encoded instead of the full 1500, which saves much of the encoder's
  // work.
  const std::int64_t spoken = static_cast<std::int64_t>((audio.size() + 2 * hop - 1) / (2 * hop));
  std::int64_t positions = std::min(model.source_positions, spoken + window_margin);
  Matrix heard = listen(positions);
  if (past_deadline()) return fail(too_long);

  auto decoding = std::make_unique<Decoding>(model, compute, heard);
  // One step with the start token alone serves two questions: how likely there is no speech, and
  // which language is spoken.
  auto first = decoding->step({model.start});
  // Softmax overwrites its input, so it works on a copy; the raw logits are still needed to
  // compare languages.
  std::vector<float> probabilities = first;
  ml::softmax(probabilities.data(), static_cast<std::int64_t>(probabilities.size()));
  const double no_speech = probabilities[static_cast<std::size_t>(model.no_speech)];

  std::string language = ask.language;
  // An empty or unknown language leads to detection. Candidates the model does not know are
  // dropped, and if none remain all its languages compete.
  if (!model.languages.contains(language)) {
    std::vector<std::int64_t> choices;
    for (const auto& name : ask.candidates)
      if (auto found = model.languages.find(name); found != model.languages.end())
        choices.push_back(found->second);
    if (choices.empty())
      for (const auto& [name, id] : model.languages) choices.push_back(id);
    std::int64_t best = choices.front();
    // Raw logits suffice, since softmax would not change their order.
    for (auto id : choices)
      if (first[id] > first[best]) best = id;
    for (const auto& [name, id] : model.languages)
      if (id == best) language = name;
  }

  std::vector<std::int64_t> prompt;
  // The leading space makes the first word tokenize as it does inside a sentence. The trimmed
  // prompt is tested separately, because the encoded text holds that space even when there are no
  // words.
  if (auto words = model.tokenizer.encode(" " + trimmed(ask.prompt));
      !trimmed(ask.prompt).empty()) {
    // Too many words lose their beginning, so the end of the list is what the model sees.
    if (words.size() > most_prompt_tokens)
      words.erase(words.begin(), words.end() - static_cast<std::ptrdiff_t>(most_prompt_tokens));
    prompt.push_back(model.previous);
    prompt.insert(prompt.end(), words.begin(), words.end());
  }
  // The order is the one Whisper was trained on: earlier text, start, language, task, no
  // timestamps. Decoding then begins with text.
  for (auto id : {model.start, model.languages.at(language), model.transcribe, model.no_timestamps})
    prompt.push_back(id);

  auto decode = [&](Decoding& decoder) -> Result<Pass, std::string> {
    // Needed even on the first run, as the detection step left its start token in the cache.
    decoder.reset();
    Pass pass;
    auto logits = decoder.step(prompt);
    // Each generated token takes a position after the prompt. With 448 positions and a full prompt
    // of 1 + 223 + 4 = 228 tokens, 220 remain, fewer than the fixed 224.
    const std::int64_t cap = std::min(
        most_text_tokens, model.target_positions - static_cast<std::int64_t>(prompt.size()));
    while (static_cast<std::int64_t>(pass.tokens.size()) < cap) {
      // Done before the maximum and the sum, so the probability below is relative to the tokens
      // still allowed.
      for (std::int64_t id = 0; id < model.vocabulary; ++id)
        if (model.suppressed[id]) logits[id] = -INFINITY;
      if (pass.tokens.empty())
        for (auto id : model.suppressed_first) logits[id] = -INFINITY;
      const auto chosen = std::max_element(logits.begin(), logits.end()) - logits.begin();
      const float top = logits[chosen];
      // Log-softmax of the chosen token, with the largest logit subtracted so that no exponential
      // exceeds 1 or overflows. Two logits 2 and 1 give a sum of 1 + 0.368, so the log probability
      // is about -0.31.
      double sum = 0.0;
      for (float value : logits)
        if (value != -INFINITY) sum += std::exp(value - top);
      pass.log_probability += -std::log(sum);
      // Its probability has been added by now, but the end token is not part of the text.
      if (chosen == model.end) break;
      pass.tokens.push_back(chosen);
      if (auto from = loop_start(pass.tokens); from != std::string::npos) {
        pass.tokens.resize(from);
        pass.looped = true;
        break;
      }
      if (past_deadline()) return fail(too_long);
      logits = decoder.step({chosen});
    }
    return pass;
  };

  auto pass = decode(*decoding);
  if (!pass) return fail(pass.error());
  // A loop may come from the shortened window, so the sound is encoded once more at full length.
  // The language, prompt and no-speech probability of the first attempt are kept, and the second
  // result stands even if it loops too.
  if (pass->looped && positions < model.source_positions) {
    positions = model.source_positions;
    heard = listen(positions);
    if (past_deadline()) return fail(too_long);
    // The old cross caches belong to the shorter encoding, so a reset would not be enough.
    decoding = std::make_unique<Decoding>(model, compute, heard);
    auto again = decode(*decoding);
    if (!again) return fail(again.error());
    pass = std::move(again);
  }
  // The extra one stands for the end token and keeps an empty result from dividing by zero.
  const double average = pass->log_probability / static_cast<double>(pass->tokens.size() + 1);
  std::string text = trimmed(model.tokenizer.decode(pass->tokens));
  // A high no-speech probability is not enough alone: at 0.7 with an average of -0.4 the text is
  // kept, with -1.2 it is dropped as silence.
  if (text.empty() || (no_speech > 0.6 && average < -1.0)) return Heard{"", language, true};
  return Heard{text, language, false};
}

}  // namespace quibra::hearing
