#include "LanguageModel/Sampler.h"

#include <algorithm>
#include <cmath>

namespace LanguageModel {

namespace {

std::uint64_t seedOf(const GenerationParameters& parameters)
{
    if (parameters.seed)
        return *parameters.seed;
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

int argMax(std::span<const float> logits)
{
    return static_cast<int>(std::max_element(logits.begin(), logits.end()) - logits.begin());
}

} // namespace

Sampler::Sampler(const GenerationParameters& parameters) : parameters_(parameters), engine_(seedOf(parameters)) {}

int Sampler::sample(std::span<const float> logits)
{
    if (parameters_.temperature <= 0.0f || parameters_.topK == 1)
        return argMax(logits);
    const std::vector<std::pair<float, int>> draw = candidates(logits);
    float total = 0.0f;
    for (const auto& [p, token] : draw)
        total += p;
    float target = std::uniform_real_distribution<float>(0.0f, total)(engine_);
    for (const auto& [p, token] : draw) {
        if (target < p)
            return token;
        target -= p;
    }
    return draw.front().second;
}

std::vector<std::pair<float, int>> Sampler::candidates(std::span<const float> logits) const
{
    const float largest = *std::max_element(logits.begin(), logits.end());
    const float inverse = 1.0f / parameters_.temperature;
    std::vector<std::pair<float, int>> draw;
    draw.reserve(logits.size());
    float sum = 0.0f;
    for (std::size_t i = 0; i < logits.size(); ++i) {
        const float p = std::exp((logits[i] - largest) * inverse);
        sum += p;
        draw.emplace_back(p, static_cast<int>(i));
    }
    for (auto& entry : draw)
        entry.first /= sum;

    const auto byProbability = [](const auto& a, const auto& b) { return a.first > b.first; };
    std::size_t keep = draw.size();
    if (parameters_.topK > 0)
        keep = std::min(keep, static_cast<std::size_t>(parameters_.topK));
    const bool nucleus = parameters_.topP > 0.0f && parameters_.topP < 1.0f;
    if (keep < draw.size() || nucleus || parameters_.minP > 0.0f) {
        std::partial_sort(draw.begin(), draw.begin() + static_cast<std::ptrdiff_t>(keep), draw.end(), byProbability);
        draw.resize(keep);
    }
    if (parameters_.minP > 0.0f) {
        const float floor = parameters_.minP * draw.front().first;
        draw.erase(std::find_if(draw.begin(), draw.end(), [&](const auto& e) { return e.first < floor; }), draw.end());
    }
    if (nucleus) {
        float cumulative = 0.0f;
        std::size_t i = 0;
        while (i < draw.size() && cumulative < parameters_.topP)
            cumulative += draw[i++].first;
        draw.resize(i);
    }
    return draw;
}

} // namespace LanguageModel
