#pragma once

#include "TensorKernels/QuantizedActivations.h"
#include "TensorKernels/RotaryEmbedding.h"
#include "TensorKernels/ThreadPool.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace LanguageModel {

class KeyValueCache;
class ModelWeights;

// The network's step for one token, the step that generation repeats, as a single job of
// the pool: per layer the projections split by rows of their weights and the attention
// split by heads, each a phase, with the norms, rotary positions, cache writes and the
// rounding of the next input in the steps between phases. The threads meet once per token
// instead of several times per layer.
class DecoderStep {
public:
    DecoderStep(TensorKernels::ThreadPool& pool, const ModelWeights& weights);

    // The logits after `token` at the cache's next position; the cache gains its keys and
    // values. The token must lie in the vocabulary and the position in the context.
    const std::vector<float>& run(int token, KeyValueCache& cache);

private:
    // A projection's rows in parts for the phase items.
    struct Rows {
        std::size_t rows;
        std::size_t perItem;
        std::size_t items() const { return (rows + perItem - 1) / perItem; }
        std::size_t first(std::size_t item) const { return item * perItem; }
        std::size_t count(std::size_t item) const;
    };

    // perThread parts for each thread of the pool.
    Rows split(std::size_t rows, std::size_t perThread) const;
    void buildPhases();
    void addLayer(std::size_t layer);
    // The input of the next projections: the residual stream normalised, then rounded.
    void normalize(const std::vector<float>& weight);

    TensorKernels::ThreadPool& pool_;
    const ModelWeights& weights_;
    std::vector<TensorKernels::ThreadPool::Phase> phases_;

    KeyValueCache* cache_ = nullptr;
    std::size_t position_ = 0;
    std::optional<TensorKernels::RotaryEmbedding> rope_; // the angles of position_
    std::vector<float> x_;                               // the residual stream
    std::vector<float> normed_;                          // the input of the open projections
    TensorKernels::QuantizedActivations rounded_;        // the same, rounded for the integer products
    std::vector<float> queries_;
    std::vector<float> attended_;
    std::vector<float> gate_;
    std::vector<float> up_;
    std::vector<float> logits_;
};

} // namespace LanguageModel
