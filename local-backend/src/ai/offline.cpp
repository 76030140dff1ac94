/*
 * Turns a request into what Whisper is given: samples scaled to floats, the languages it may
 * choose among, and a prompt of likely words. hear_offline assembles these and hands back the
 * recogniser's result or error as it is. Only the fixed language list outlives a call.
 */
#include "ai/offline.hpp"

#include "transcription/client.hpp"

namespace quibra::ai {

const std::vector<std::string>& app_languages() {
  static const std::vector<std::string> languages = {"en", "fr", "es", "ar"};
  return languages;
}

namespace {

bool in_arabic_script(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead >= 0xD8 && lead <= 0xDB) return true;  // U+0600 to U+06FF
  }
  return false;
}

}  // namespace

std::string hearing_prompt(const Request& request, const std::string& language) {
  // Names in another script make the model write that script: only the language's own go in.
  auto fits = [&](const std::string& word) {
    // With "ar" only names holding an Arabic letter pass, with "fr" only names without one; an
    // empty language lets both through.
    return language.empty() || in_arabic_script(word) == (language == "ar");
  };
  std::vector<std::string> words = request.dictionary_hints;
  for (const auto& currency : request.currencies) {
    if (fits(currency.display_name)) words.push_back(currency.display_name);
    for (const auto& form : currency.spoken_forms)
      if (form.size() > 3 && fits(form)) words.push_back(form);  // "dh", "usd": letters, not words
  }
  for (const auto& category : request.categories)
    for (const auto& name : category.names)
      if (fits(name)) words.push_back(name);
  return transcription::prompt_of(words);
}

Result<hearing::Whisper::Heard, std::string> hear_offline(
    const hearing::Whisper& whisper, const std::vector<std::int16_t>& pcm, const Request& request,
    const std::string& language, std::chrono::steady_clock::time_point deadline) {
  std::vector<float> samples(pcm.size());
  // Dividing by 32768 maps the 16-bit range into [-1, 1): -32768 becomes -1.0 and 16384 becomes
  // 0.5.
  for (std::size_t i = 0; i < pcm.size(); ++i) samples[i] = static_cast<float>(pcm[i]) / 32768.0f;
  hearing::Whisper::Ask ask;
  ask.language = language;
  ask.candidates = app_languages();
  // While the language is still to be found, names in either script could sway the choice, so only
  // the user's dictionary goes in.
  ask.prompt = language.empty() ? transcription::prompt_of(request.dictionary_hints)
                                : hearing_prompt(request, language);
  ask.deadline = deadline;
  return whisper.transcribe(samples, ask);
}

}  // namespace quibra::ai
