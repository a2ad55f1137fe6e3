#pragma once

#include <optional>
#include <string>
#include <vector>

namespace SpeechRecognizer {

enum class Task { Transcribe, Translate };

// Greedy decoding at temperature 0 without timestamps; special tokens never reach the text.
struct DecodingOptions {
    Task task = Task::Transcribe;
    // A code of the model's languages; none detects the language from the first window.
    std::optional<std::string> language;
    // The most tokens decoded per window; the token context limits it as well.
    int sampleLength = 224;
    // At the first step, neither a blank nor the end of text.
    bool suppressBlank = true;
    // Suppressed in addition to the task and control tokens, which always are.
    std::vector<int> suppressTokens;
    // Previous-context text tokens; the last (context/2 - 1) of them are used.
    std::vector<int> promptTokens;
    // A window counts as silence, and gives no result, when its no-speech probability is
    // above noSpeechThreshold and its average token log-probability below logProbThreshold.
    double logProbThreshold = -1.0;
    double noSpeechThreshold = 0.6;
    // A trailing window with less audio than this (seconds) is not decoded.
    double windowClipTime = 1.0;
};

} // namespace SpeechRecognizer
