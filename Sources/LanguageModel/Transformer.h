#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace TensorKernels {
class RotaryEmbedding;
class ThreadPool;
} // namespace TensorKernels

namespace LanguageModel {

class DecoderStep;
class KeyValueCache;
class ModelWeights;

// The Qwen3 network on the CPU: token embedding, decoder layers (RMS norm, grouped-query
// attention with per-head query/key norms and rotate-half rotary positions, SwiGLU
// feed-forward), final norm and the output head. Batched over the tokens of a call, so a
// prompt goes through the matrix-matrix kernels; a single token streams the weights in one
// job of the pool (DecoderStep). A network serves one generation at a time: it keeps the
// step's buffers.
class Transformer {
public:
    enum class Logits { lastToken, everyToken };

    Transformer(const ModelWeights& weights, TensorKernels::ThreadPool& pool);
    ~Transformer();

    // Runs `tokens` at the positions after those held in the cache and appends their keys
    // and values to it. Returns the logits ([1 or tokens x vocabulary]). Throws ModelError
    // for a token id outside the vocabulary or positions beyond the model's context.
    std::vector<float> forward(std::span<const int> tokens, KeyValueCache& cache, Logits which = Logits::lastToken);

private:
    struct Activations;

    // Throws ModelError for an id outside the vocabulary.
    void checkVocabulary(std::span<const int> tokens) const;
    void embed(std::span<const int> tokens, float* x) const;
    // x += attention(RMSNorm(x)) for the n rows at positions start..start+n.
    void attentionBlock(std::size_t layer, float* x, std::size_t n, std::size_t start,
                        const TensorKernels::RotaryEmbedding& rope, KeyValueCache& cache, Activations& a) const;
    // x += SwiGLU feed-forward(RMSNorm(x)).
    void feedForwardBlock(std::size_t layer, float* x, std::size_t n, Activations& a) const;
    // Calls fn(i) for every row, on the pool when there is more than one.
    template <typename Fn> void rows(std::size_t n, const Fn& fn) const;

    const ModelWeights& weights_;
    TensorKernels::ThreadPool& pool_;
    std::unique_ptr<DecoderStep> step_;
    std::unique_ptr<Activations> activations_;
};

} // namespace LanguageModel
