#pragma once

#include "LanguageModel/GenerationParameters.h"

#include <cstdint>
#include <random>
#include <span>
#include <utility>
#include <vector>

namespace LanguageModel {

// Draws the next token from logits: softmax(logits / temperature) after the top-k, min-p
// and top-p filters the parameters switch on; temperature 0 is the arg max. One sampler
// per generation; its random engine starts from the parameters' seed.
class Sampler {
public:
    explicit Sampler(const GenerationParameters& parameters);

    int sample(std::span<const float> logits);

private:
    // The tokens left in the draw with their probabilities (sorted only when a filter ran).
    std::vector<std::pair<float, int>> candidates(std::span<const float> logits) const;

    GenerationParameters parameters_;
    std::mt19937_64 engine_;
};

} // namespace LanguageModel
