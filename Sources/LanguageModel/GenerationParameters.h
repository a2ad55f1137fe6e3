#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace LanguageModel {

// How one generation samples and when it stops. Temperature 0 takes the most likely
// token; top-p 1, top-k 0 and min-p 0 leave every token in the draw.
struct GenerationParameters {
    std::size_t maxTokens = 256;
    float temperature = 0.2f;
    float topP = 1.0f;
    int topK = 0;
    float minP = 0.0f;
    // The prompt goes through the network in steps of this many tokens.
    std::size_t prefillStepSize = 512;
    // A fixed seed makes the draws repeatable; none draws a fresh one.
    std::optional<std::uint64_t> seed;
};

} // namespace LanguageModel
