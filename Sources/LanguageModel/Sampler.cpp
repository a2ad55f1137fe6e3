/*
 * Picks a token index from a span of logits, either the largest one or a weighted random draw. For
 * a random draw, sample() writes the softmax into probabilities_, which candidates() then reads,
 * so that order matters. Without an active filter the draw walks the full list and skips the
 * sorting. Each random draw advances engine_, so results depend on the calls made before.
 */
#include "LanguageModel/Sampler.h"

#include "TensorKernels/VectorKernels.h"

#include <algorithm>

namespace LanguageModel {

namespace {

std::uint64_t seedOf(const GenerationParameters& parameters)
{
    if (parameters.seed)
        return *parameters.seed;
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// The first maximum wins, so a tie goes to the lowest token.
int argMax(std::span<const float> logits)
{
    return static_cast<int>(std::max_element(logits.begin(), logits.end()) - logits.begin());
}

} // namespace

Sampler::Sampler(const GenerationParameters& parameters) : parameters_(parameters), engine_(seedOf(parameters)) {}

int Sampler::sample(std::span<const float> logits)
{
    // Also keeps the division below away from zero; this path leaves the random engine untouched.
    if (parameters_.temperature <= 0.0f || parameters_.topK == 1)
        return argMax(logits);
    const float inverse = 1.0f / parameters_.temperature;
    probabilities_.resize(logits.size());
    for (std::size_t i = 0; i < logits.size(); ++i)
        probabilities_[i] = logits[i] * inverse;
    TensorKernels::VectorKernels::softmax(probabilities_.data(), probabilities_.size());
    if (!filters())
        return draw(probabilities_, [](float p, std::size_t i) { return std::make_pair(p, static_cast<int>(i)); });
    return draw(candidates(), [](const std::pair<float, int>& entry, std::size_t) { return entry; });
}

bool Sampler::filters() const
{
    // A topK or minP of zero or less, and a topP outside the open range 0 to 1, count as switched
    // off.
    return parameters_.topK > 0 || (parameters_.topP > 0.0f && parameters_.topP < 1.0f) || parameters_.minP > 0.0f;
}

template <typename Weights, typename Weight> int Sampler::draw(const Weights& weights, Weight weight)
{
    float total = 0.0f;
    for (std::size_t i = 0; i < weights.size(); ++i)
        total += weight(weights[i], i).first;
    // Scaling the target by the total saves normalising: weights 0.5 and 0.3 with a target of 0.6
    // leave 0.1 after the first, which picks the second.
    float target = std::uniform_real_distribution<float>(0.0f, total)(engine_);
    int last = weight(weights[0], 0).second;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        // Zero weights are skipped so that the fallback `last` stays on a token with a positive
        // weight, if there is one.
        const auto [p, token] = weight(weights[i], i);
        if (p <= 0.0f)
            continue;
        if (target < p)
            return token;
        target -= p;
        last = token;
    }
    return last; // rounding left the target just past the end
}

std::vector<std::pair<float, int>> Sampler::candidates() const
{
    std::vector<std::pair<float, int>> draw;
    draw.reserve(probabilities_.size());
    for (std::size_t i = 0; i < probabilities_.size(); ++i)
        draw.emplace_back(probabilities_[i], static_cast<int>(i));
    std::size_t keep = draw.size();
    if (parameters_.topK > 0)
        keep = std::min(keep, static_cast<std::size_t>(parameters_.topK));
    const auto byProbability = [](const auto& a, const auto& b) { return a.first > b.first; };
    // Only the kept front is sorted; the min-p and top-p cuts below rely on its descending order.
    std::partial_sort(draw.begin(), draw.begin() + static_cast<std::ptrdiff_t>(keep), draw.end(), byProbability);
    draw.resize(keep);
    if (parameters_.minP > 0.0f) {
        // Relative to the likeliest token: minP 0.1 and a top of 0.4 drop what is below 0.04.
        const float floor = parameters_.minP * draw.front().first;
        draw.erase(std::find_if(draw.begin(), draw.end(), [&](const auto& e) { return e.first < floor; }), draw.end());
    }
    if (parameters_.topP > 0.0f && parameters_.topP < 1.0f) {
        float cumulative = 0.0f;
        std::size_t i = 0;
        // The token that crosses the limit stays: 0.5, 0.3, 0.15 with topP 0.7 keep two. The sums
        // use the softmax values, not renormalised after the earlier cuts.
        while (i < draw.size() && cumulative < parameters_.topP)
            cumulative += draw[i++].first;
        draw.resize(i);
    }
    return draw;
}

} // namespace LanguageModel
