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
    bool filters() const;
    // The tokens the filters leave in the draw, most likely first, with their probabilities.
    std::vector<std::pair<float, int>> candidates() const;
    // A draw from `weights` (not necessarily summing to one) by a uniform number.
    template <typename Weights, typename Weight> int draw(const Weights& weights, Weight weight);

    GenerationParameters parameters_;
    std::mt19937_64 engine_;
    std::vector<float> probabilities_; // softmax(logits / temperature) of the last call
};

} // namespace LanguageModel
