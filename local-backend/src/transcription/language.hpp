#pragma once
// Language names as requests and services give them, brought to one form.
#include <string>

namespace quibra::transcription {

// A two-letter code from a code ("fr", "fr-FR", "fra") or an English name ("French"), as
// requests and services write them; empty for "auto", nothing, or a name we cannot place.
std::string language_code(const std::string& text);

}  // namespace quibra::transcription
