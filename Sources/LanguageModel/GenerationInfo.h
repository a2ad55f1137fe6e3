#pragma once

#include <cstddef>

namespace LanguageModel {

// What a finished generation did and how fast.
struct GenerationInfo {
    enum class Stop { endOfSequence, tokenLimit, cancelled };

    Stop stop = Stop::endOfSequence;
    std::size_t promptTokens = 0;
    std::size_t generatedTokens = 0; // the end-of-sequence token not counted
    double promptSeconds = 0.0;
    double generationSeconds = 0.0;
};

} // namespace LanguageModel
