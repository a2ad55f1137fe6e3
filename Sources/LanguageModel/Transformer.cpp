/*
 * Runs the network's forward pass. forward checks the positions and token ids, hands a lone token
 * to DecoderStep, and otherwise embeds the batch into residual rows that the attention and
 * feed-forward blocks of each layer update in place; the final norm and the output head then give
 * the logits. The blocks share the buffers of Activations and overwrite them all except the
 * residual, so nothing else carries over from one block to the next. New keys and values are
 * written straight into the cache, which has to be resized before the first layer runs.
 */
#include "LanguageModel/Transformer.h"

#include "LanguageModel/DecoderStep.h"
#include "LanguageModel/KeyValueCache.h"
#include "LanguageModel/ModelError.h"
#include "LanguageModel/ModelWeights.h"
#include "TensorKernels/AlignedAllocator.h"
#include "TensorKernels/Attention.h"
#include "TensorKernels/GroupQuantizedMatMul.h"
#include "TensorKernels/RotaryEmbedding.h"
#include "TensorKernels/ThreadPool.h"
#include "TensorKernels/VectorKernels.h"

#include <string>

namespace LanguageModel {

using namespace TensorKernels;

// Scratch rows of a forward call, [tokens x width] each, kept for the calls after it: a
// prompt's rows are megabytes, which fresh pages would have the system clear every time.
struct Transformer::Activations {
    // Both blocks map their result back to the hidden width, so one projected buffer serves
    // attention and feed-forward alike.
    Activations(const ModelConfig& c, std::size_t n)
        : capacity(n),
          residual(n * c.hiddenSize),
          normed(n * c.hiddenSize),
          queries(n * c.headCount * c.headDim),
          attention(n * c.headCount * c.headDim),
          projected(n * c.hiddenSize),
          gate(n * c.intermediateSize),
          up(n * c.intermediateSize)
    {
    }

    // The most tokens the rows can hold; a shorter call uses the first n rows and leaves the rest
    // as they were.
    std::size_t capacity; // tokens
    AlignedVector<float> residual;
    AlignedVector<float> normed;
    AlignedVector<float> queries;
    AlignedVector<float> attention;
    AlignedVector<float> projected;
    AlignedVector<float> gate;
    AlignedVector<float> up;
};

namespace {

// Each head of `heads` heads side by side normalised on its own, in place.
void normaliseHeads(float* x, std::size_t heads, std::size_t headDim, const std::vector<float>& weight, float eps)
{
    for (std::size_t h = 0; h < heads; ++h)
        VectorKernels::rmsNorm(x + h * headDim, headDim, weight.data(), eps, x + h * headDim);
}

} // namespace

Transformer::Transformer(const ModelWeights& weights, ThreadPool& pool)
    : weights_(weights), pool_(pool), step_(std::make_unique<DecoderStep>(pool, weights))
{
}

// Defined here because the header only declares DecoderStep and Activations, and unique_ptr needs
// the complete types to delete them.
Transformer::~Transformer() = default;

template <typename Fn> void Transformer::rows(std::size_t n, const Fn& fn) const
{
    // A single row runs on the calling thread, as the final norm does when just the last token's
    // logits are wanted.
    if (n == 1)
        fn(std::size_t{0});
    else
        pool_.parallelFor(n, fn);
}

std::vector<float> Transformer::forward(std::span<const int> tokens, KeyValueCache& cache, Logits which)
{
    const ModelConfig& c = weights_.config();
    const std::size_t n = tokens.size();
    if (n == 0)
        return {};
    const std::size_t start = cache.size();
    if (start + n > c.maxPositions)
        throw ModelError("The text is longer than the language model can read at once ("
                         + std::to_string(c.maxPositions) + " tokens).");
    // Both checks come before the cache grows, so a call they reject leaves it as it was.
    checkVocabulary(tokens);
    if (n == 1)
        return step_->run(tokens[0], cache);
    // The buffers grow but never shrink: after a call with 500 tokens, one with 20 reuses them.
    if (!activations_ || activations_->capacity < n)
        activations_ = std::make_unique<Activations>(c, n);
    Activations& a = *activations_;
    float* x = a.residual.data();
    embed(tokens, x);
    cache.resize(start + n);
    // Covers the positions start to start + n - 1, which is why the blocks rotate by the row's
    // index in the batch and not by its absolute position.
    const RotaryEmbedding rope(c.headDim, c.ropeTheta, start, n);
    for (std::size_t layer = 0; layer < c.layerCount; ++layer) {
        attentionBlock(layer, x, n, start, rope, cache, a);
        feedForwardBlock(layer, x, n, a);
    }

    // With five tokens, lastToken gives first 4 and count 1, everyToken gives first 0 and count 5.
    const std::size_t first = which == Logits::lastToken ? n - 1 : 0;
    const std::size_t count = n - first;
    // The wanted rows are written from the start of normed, so the output head reads count
    // adjacent rows whichever ones were chosen.
    rows(count, [&](std::size_t i) {
        VectorKernels::rmsNorm(x + (first + i) * c.hiddenSize, c.hiddenSize, weights_.finalNorm.data(), c.rmsNormEps,
                               a.normed.data() + i * c.hiddenSize);
    });
    std::vector<float> logits(count * c.vocabularySize);
    GroupQuantizedMatMul::multiply(pool_, a.normed.data(), count, weights_.outputHead, logits.data());
    return logits;
}

void Transformer::checkVocabulary(std::span<const int> tokens) const
{
    // The bound is the row count of the embedding matrix, since embed uses the id as a row index
    // without checking it again.
    for (const int token : tokens)
        if (token < 0 || static_cast<std::size_t>(token) >= weights_.embedding.rows)
            throw ModelError("The token " + std::to_string(token) + " is not in the language model's vocabulary.");
}

void Transformer::embed(std::span<const int> tokens, float* x) const
{
    const std::size_t hidden = weights_.config().hiddenSize;
    rows(tokens.size(),
         [&](std::size_t i) { weights_.embedding.dequantizeRow(static_cast<std::size_t>(tokens[i]), x + i * hidden); });
}

void Transformer::attentionBlock(std::size_t layer, float* x, std::size_t n, std::size_t start,
                                 const RotaryEmbedding& rope, KeyValueCache& cache, Activations& a) const
{
    const ModelConfig& c = weights_.config();
    const DecoderLayer& l = weights_.layers[layer];
    const AttentionHeads heads{c.headCount, c.keyValueHeadCount, c.headDim};
    float* keys = cache.keys(layer);
    float* values = cache.values(layer);
    // Rows before start belong to earlier calls and must stay untouched; with 10 cached tokens the
    // new keys begin at row 10.
    float* newKeys = keys + start * heads.keyValueWidth();

    rows(n, [&](std::size_t i) {
        VectorKernels::rmsNorm(x + i * c.hiddenSize, c.hiddenSize, l.inputNorm.data(), c.rmsNormEps,
                               a.normed.data() + i * c.hiddenSize);
    });
    // Queries go to scratch, while keys and values land directly in their cache rows. The keys are
    // still raw there until the next loop has normalised and rotated them.
    const GroupQuantizedMatMul::Product products[] = {
        {&l.query, a.queries.data()},
        {&l.key, newKeys},
        {&l.value, values + start * heads.keyValueWidth()},
    };
    GroupQuantizedMatMul::multiply(pool_, a.normed.data(), n, products);
    // The norm weights its elements one by one, so it has to come before the rotation, which mixes
    // them. Values get neither step.
    rows(n, [&](std::size_t i) {
        float* q = a.queries.data() + i * heads.queryWidth();
        float* k = newKeys + i * heads.keyValueWidth();
        normaliseHeads(q, heads.queryHeads, c.headDim, l.queryNorm, c.rmsNormEps);
        normaliseHeads(k, heads.keyValueHeads, c.headDim, l.keyNorm, c.rmsNormEps);
        rope.rotate(q, heads.queryHeads, i);
        rope.rotate(k, heads.keyValueHeads, i);
    });
    // The queries are the n new rows, but the keys and values span all start + n rows, so the new
    // tokens also attend to those of earlier calls.
    Attention::run(pool_, a.queries.data(), n, keys, values, start + n, heads, start, a.attention.data());
    GroupQuantizedMatMul::multiply(pool_, a.attention.data(), n, l.output, a.projected.data());
    rows(n, [&](std::size_t i) {
        VectorKernels::add(x + i * c.hiddenSize, a.projected.data() + i * c.hiddenSize, c.hiddenSize);
    });
}

void Transformer::feedForwardBlock(std::size_t layer, float* x, std::size_t n, Activations& a) const
{
    const ModelConfig& c = weights_.config();
    const DecoderLayer& l = weights_.layers[layer];
    rows(n, [&](std::size_t i) {
        VectorKernels::rmsNorm(x + i * c.hiddenSize, c.hiddenSize, l.postAttentionNorm.data(), c.rmsNormEps,
                               a.normed.data() + i * c.hiddenSize);
    });
    const GroupQuantizedMatMul::Product products[] = {{&l.gate, a.gate.data()}, {&l.up, a.up.data()}};
    GroupQuantizedMatMul::multiply(pool_, a.normed.data(), n, products);
    // The gated product is left in the gate rows, which the down projection reads next.
    rows(n, [&](std::size_t i) {
        VectorKernels::swiglu(a.gate.data() + i * c.intermediateSize, a.up.data() + i * c.intermediateSize,
                              c.intermediateSize);
    });
    GroupQuantizedMatMul::multiply(pool_, a.gate.data(), n, l.down, a.projected.data());
    rows(n, [&](std::size_t i) {
        VectorKernels::add(x + i * c.hiddenSize, a.projected.data() + i * c.hiddenSize, c.hiddenSize);
    });
}

} // namespace LanguageModel
