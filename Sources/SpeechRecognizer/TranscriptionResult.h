#pragma once

#include <string>
#include <vector>

namespace SpeechRecognizer {

// The decoded text of one 30-s window.
struct TranscriptionResult {
    std::string text;        // as decoded, with its leading blank
    std::string language;    // the code the window was decoded in
    std::vector<int> tokens; // text tokens, without the end of text
    double averageLogProbability = 0.0;
    double noSpeechProbability = 0.0;
    // Wall-clock time of the window's encoding (the first window's includes the
    // spectrogram of the whole clip) and of its decoding.
    double encoderSeconds = 0.0;
    double decoderSeconds = 0.0;
};

} // namespace SpeechRecognizer
