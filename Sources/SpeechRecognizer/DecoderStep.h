#pragma once

#include "TensorKernels/HalfKeyValues.h"
#include "TensorKernels/LayerNormWeights.h"
#include "TensorKernels/LinearWeights.h"
#include "TensorKernels/QuantizedRow.h"
#include "TensorKernels/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace SpeechRecognizer {

class WhisperModel;

// The decoder's step for one token, the step that greedy decoding repeats, as a single job
// of the pool: per layer the projections split by rows of their weights and the attention
// split by heads, each head's attention in the phase that projects its query. With heads of
// whole quantisation blocks, as in every Whisper model, nothing runs on one thread alone
// between the phases: each thread normalises the residual for itself, and the items that
// compute the attention's output and the feed-forward's wide layer quantise their own
// blocks of it for the next phase. Each phase tells the pool which weights its items
// stream, so that threads waiting for it fetch them. The threads meet once per token
// instead of several times per layer, six phases a layer, and the vocabulary projection
// streams its rows in a few large parts per thread. Each of those parts also finds its
// largest logit and its share of the softmax normaliser while its logits are in cache, so
// the choice of the next token costs a pass over the parts alone.
class DecoderStep {
public:
    // The most likely token of the last step's logits and its natural-log probability.
    struct Choice {
        int token;
        double logProbability;
    };

    // The caches the step reads and appends to, owned by the decoder: per layer
    // [textContext x width] self-attention keys and values, and the cross-attention ones.
    struct Caches {
        std::vector<std::vector<float>>* selfKeys;
        std::vector<std::vector<float>>* selfValues;
        const std::vector<TensorKernels::HalfKeyValues>* cross;
    };

    DecoderStep(TensorKernels::ThreadPool& pool, const WhisperModel& model);

    // The logits after the token whose embedding plus position is x, at position `position`
    // of the caches, which gain its keys and values. The suppressed tokens, ascending and in
    // the vocabulary, get logits of -inf.
    const std::vector<float>& run(const std::vector<float>& x, std::size_t position, const Caches& caches,
                                  std::span<const int> suppressed);
    // The best of the last run's logits, the suppressed ones excluded; the first on a tie.
    Choice choice() const;

private:
    // A projection's rows in parts for the phase items.
    struct Rows {
        std::size_t rows;
        std::size_t perItem;
        std::size_t items() const { return (rows + perItem - 1) / perItem; }
        std::size_t first(std::size_t item) const { return item * perItem; }
        std::size_t count(std::size_t item) const { return std::min(perItem, rows - first(item)); }
    };

    // A projection's input: its values, and the same rounded for the integer products.
    struct Input {
        const float* values;
        const TensorKernels::QuantizedRow* quantized;
    };

    // A part of the vocabulary's logits: its largest, where that is, and the sum of
    // exp(logit - maximum) over the part.
    struct PartSummary {
        std::size_t best;
        float maximum;
        float normaliser;
    };

    // Rows in parts of a multiple of `multiple` rows.
    Rows split(std::size_t rows, std::size_t perThread, std::size_t multiple = 1) const;
    // What the items of a projection split into `rows` stream: their rows of the weights.
    static std::function<std::span<const std::uint8_t>(std::size_t)>
    itemRows(const TensorKernels::WeightMatrix& weights, Rows rows);
    void buildPhases();
    void addLayer(std::size_t layer);
    // out[0, count) = rows [first, first + count) of a projection of `from`, bias added.
    void project(const TensorKernels::LinearWeights& weights, Input from, std::size_t first, std::size_t count,
                 float* out) const;
    // The residual normalised with `norm` as the input of phase `phase`'s projections. Each
    // thread normalises it for itself at its first item of the phase, so that no thread
    // waits for one to do it between the phases.
    Input normalised(const TensorKernels::LayerNormWeights& norm, std::size_t phase) const;
    void suppressAndSummarise(std::size_t item, std::size_t first, std::size_t count);

    TensorKernels::ThreadPool& pool_;
    const WhisperModel& model_;
    std::size_t width_;
    std::size_t heads_;
    std::vector<TensorKernels::ThreadPool::Phase> phases_;

    std::size_t position_ = 0;
    // This run's number among the runs of all steps, which tells the threads' normalised
    // inputs apart.
    std::uint64_t run_ = 0;
    Caches caches_{};
    std::span<const int> suppressed_;
    std::vector<float> x_; // the residual stream
    // The attention output and the feed-forward's wide layer rounded for the integer
    // products, as the input of the projections that follow.
    TensorKernels::QuantizedRow quantizedAttended_;
    TensorKernels::QuantizedRow quantizedHidden_;
    std::vector<float> query_;
    // Per head, the self-attention items that have run during this step.
    std::vector<std::atomic<std::size_t>> headParts_;
    std::vector<float> attended_;
    std::vector<float> hidden_;
    std::vector<float> logits_;
    std::vector<PartSummary> parts_;
};

} // namespace SpeechRecognizer
