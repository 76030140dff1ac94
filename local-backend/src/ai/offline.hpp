#pragma once
// The offline recogniser's side of ai-process: what a request tells Whisper beyond the audio.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "ai/request.hpp"
#include "hearing/whisper.hpp"

namespace quibra::ai {

// The languages the app reads: "auto" chooses among these.
const std::vector<std::string>& app_languages();

// Words the user is likely to say, as the previous text: their dictionary first, then their
// currencies' and categories' names in the language's script. Whisper writes rare words
// (dirhams) the way the prompt does.
std::string hearing_prompt(const Request& request, const std::string& language);

// language: a code such as "fr", or "" to let the model find it among the app's languages.
Result<hearing::Whisper::Heard, std::string> hear_offline(
    const hearing::Whisper& whisper, const std::vector<std::int16_t>& pcm, const Request& request,
    const std::string& language,
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

}  // namespace quibra::ai
