/*
 * Converts a window's mel frames to encoder positions, two frames to each.
 */
#include "SpeechRecognizer/RecognizerOptions.h"

#include <algorithm>

namespace SpeechRecognizer {

namespace {
constexpr std::size_t windowPositions = 1500;
}

std::size_t RecognizerOptions::audioPositions(std::size_t frames) const
{
    if (fullAudioContext)
        return windowPositions;
    // By default 300 frames give 150 + 128 = 278, and 100 give 178, raised to 256.
    const std::size_t needed = (frames + 1) / 2 + audioContextMargin;
    return std::clamp(needed, std::min(audioContextFloor, windowPositions), windowPositions);
}

} // namespace SpeechRecognizer
