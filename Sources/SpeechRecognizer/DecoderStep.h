#pragma once

#include "TensorKernels/HalfKeyValues.h"
#include "TensorKernels/LinearWeights.h"
#include "TensorKernels/QuantizedRow.h"
#include "TensorKernels/ThreadPool.h"

#include <atomic>
#include <cstddef>
#include <span>
#include <vector>

namespace SpeechRecognizer {

class WhisperModel;

// The decoder's step for one token, the step that greedy decoding repeats, as a single job
// of the pool: per layer the projections split by rows of their weights and the attention
// split by heads, each head's attention in the phase that projects its query, with the
// normalisations in the steps between phases. The items that compute the attention's output
// and the feed-forward's wide layer quantise their own blocks of it for the next phase, and
// each phase tells the pool which weights its items stream, so that threads waiting for it
// fetch them. The threads meet once per token instead of several times per layer, six
// phases a layer, and the vocabulary projection streams its rows in a few large parts per
// thread. Each of those
// parts also finds its largest logit and its share of the softmax normaliser while its
// logits are in cache, so the choice of the next token costs a pass over the parts alone.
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
    void buildPhases();
    void addLayer(std::size_t layer);
    // out[0, count) = rows [first, first + count) of a projection of `from` (fromQuantized,
    // the same rounded, for quantised weights), bias added.
    void project(const TensorKernels::LinearWeights& weights, const float* from,
                 const TensorKernels::QuantizedRow& fromQuantized, std::size_t first, std::size_t count,
                 float* out) const;
    // The normalised residual as the input of the next projections.
    void normalize(const std::vector<float>& gamma, const std::vector<float>& beta);
    void suppressAndSummarise(std::size_t item, std::size_t first, std::size_t count);

    TensorKernels::ThreadPool& pool_;
    const WhisperModel& model_;
    std::size_t width_;
    std::size_t heads_;
    std::vector<TensorKernels::ThreadPool::Phase> phases_;

    std::size_t position_ = 0;
    Caches caches_{};
    std::span<const int> suppressed_;
    std::vector<float> x_;     // the residual stream
    std::vector<float> input_; // the normalised residual, input of the projections that follow
    // The inputs of the projections rounded for the integer products: the normalised
    // residual, the attention output and the feed-forward's wide layer.
    TensorKernels::QuantizedRow quantizedInput_;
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
