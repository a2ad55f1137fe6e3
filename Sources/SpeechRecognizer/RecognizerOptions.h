#pragma once

#include <cstddef>

namespace SpeechRecognizer {

// How a loaded model runs. The encoder sees only as many positions (20 ms each) as the
// audio of a window needs plus a margin, never fewer than the floor, unless the full
// 30-s window is asked for; a short clip then costs a fraction of a full window.
struct RecognizerOptions {
    int threadCount = 0; // 0: one per hardware thread
    bool fullAudioContext = false;
    std::size_t audioContextFloor = 256;  // 5.12 s
    std::size_t audioContextMargin = 128; // 2.56 s

    // Encoder positions for a window holding `frames` mel frames of audio (at most 3000).
    std::size_t audioPositions(std::size_t frames) const;
};

} // namespace SpeechRecognizer
