/*
 * Encodes a stretch of mel frames into one vector per encoder position. The two convolutions are
 * computed as matrix products: unfold lays out the inputs under each kernel position as a row, and
 * linear multiplies them by the flattened kernels. The result plus the positional embedding forms
 * the residual stream a.x, which each block updates in place before the final layer norm. The
 * steps share the buffers of one Activations, so their order matters: a buffer may be refilled
 * only after its last reader is done.
 */
#include "SpeechRecognizer/WhisperEncoder.h"

#include "SpeechRecognizer/LogMelSpectrogram.h"
#include "SpeechRecognizer/WhisperLayers.h"
#include "SpeechRecognizer/WhisperModel.h"
#include "TensorKernels/AlignedAllocator.h"
#include "TensorKernels/Attention.h"
#include "TensorKernels/MatMul.h"
#include "TensorKernels/ThreadPool.h"
#include "TensorKernels/TransformerOps.h"
#include "TensorKernels/VectorKernels.h"

#include <algorithm>
#include <span>

namespace SpeechRecognizer {

using namespace TensorKernels;

namespace {

using Finish = TiledProduct::Finish;

// The activations of one call, allocated once for all its layers. Their elements are not
// cleared: every one is written before it is read.
struct Activations {
    // Two buffers serve two purposes and take the larger size. hidden needs 4 * width per position
    // for the feed-forward layer, which also covers the first convolution's 2 * width. columns
    // holds either 2 * positions rows of bins * 3 or positions rows of width * 3: with 1500
    // positions, 80 bins and width 64 that is 720000 against 288000 elements.
    Activations(std::size_t positions, std::size_t width, std::size_t bins)
        : x(positions * width),
          normed(positions * width),
          queries(positions * width),
          keys(positions * width),
          values(positions * width),
          attended(positions * width),
          hidden(positions * 4 * width),
          columns(std::max(2 * positions * bins * 3, positions * width * 3))
    {
    }

    AlignedVector<float> x; // the residual stream
    AlignedVector<float> normed;
    AlignedVector<float> queries;
    AlignedVector<float> keys;
    AlignedVector<float> values;
    AlignedVector<float> attended;
    AlignedVector<float> hidden;  // the feed-forward layer's, and the first convolution's output
    AlignedVector<float> columns; // the convolutions' inputs, unfolded
};

// Columns c*3+k of row t hold input channel c at step stride*t + k - 1 (kernel 3, padding 1).
template <typename Input>
void unfold(ThreadPool& pool, std::size_t outputs, std::size_t inputs, std::size_t channels, std::size_t stride,
            Input input, float* columns)
{
    // Each output row is written by one index alone, so the rows can be filled in parallel without
    // locking.
    pool.parallelFor(outputs, [&](std::size_t t) {
        float* row = columns + t * channels * 3;
        for (std::size_t k = 0; k < 3; ++k) {
            // step is the input index plus one, which keeps the unsigned arithmetic from going
            // below zero. With stride 2, t = 0 gives steps 0, 1, 2, meaning padding and inputs 0
            // and 1; t = 1 gives inputs 1, 2, 3.
            const std::size_t step = stride * t + k;
            if (step < 1 || step > inputs) {
                for (std::size_t c = 0; c < channels; ++c)
                    row[c * 3 + k] = 0.0f;
                continue;
            }
            const float* source = input(step - 1);
            // The three taps of a channel lie side by side, matching a kernel whose channel and
            // tap axes are flattened into columns.
            for (std::size_t c = 0; c < channels; ++c)
                row[c * 3 + k] = source[c];
        }
    });
}

void linear(ThreadPool& pool, const float* x, std::size_t rows, const LinearWeights& layer, float* out, Finish finish,
            const TiledProduct::PrepareRows& prepare = {})
{
    // finish selects what happens to the product on its way into out: accumulate adds it to what
    // is there, gelu applies the activation.
    const MatMul::Product product{&layer.weight, layer.biasData(), out, finish};
    MatMul::multiply(pool, x, rows, std::span<const MatMul::Product>(&product, 1), prepare);
}

// Writes the layer norm of rows of the residual stream into normed, as the products that
// take them prepare their input.
TiledProduct::PrepareRows normalise(Activations& a, std::size_t width, const LayerNormWeights& norm)
{
    // The closure refers to a and norm, so both must outlive the product that calls it. It reads
    // a.x while that product is running, so such a product must not write to a.x.
    return [&a, width, &norm](std::size_t first, std::size_t count) {
        for (std::size_t r = first; r < first + count; ++r)
            VectorKernels::layerNorm(a.x.data() + r * width, width, norm.gamma.data(), norm.beta.data(),
                                     WhisperLayers::layerNormEpsilon, a.normed.data() + r * width);
    };
}

void encoderBlock(ThreadPool& pool, const WhisperModel& model, const TransformerBlock& block, Activations& a,
                  std::size_t positions)
{
    const auto width = static_cast<std::size_t>(model.hyper().audioState);
    const auto heads = static_cast<std::size_t>(model.hyper().audioHeads);
    const AttentionWeights& self = block.selfAttention;
    const MatMul::Product projections[] = {{&self.query.weight, self.query.biasData(), a.queries.data()},
                                           {&self.key.weight, self.key.biasData(), a.keys.data()},
                                           {&self.value.weight, self.value.biasData(), a.values.data()}};
    // All three projections share one multiply, so the normalised rows are prepared once for them.
    MatMul::multiply(pool, a.normed.data(), positions, projections, normalise(a, width, self.norm));
    Attention::run(pool, a.queries.data(), positions, a.keys.data(), a.values.data(), positions,
                   {heads, heads, width / heads}, std::nullopt, a.attended.data());
    // Accumulating into a.x is the residual addition, with no temporary for the sum.
    linear(pool, a.attended.data(), positions, self.out, a.x.data(), Finish::accumulate);

    // This normalises a.x again, now with the attention output in it, and may overwrite a.normed
    // because the projections have finished with it.
    linear(pool, a.normed.data(), positions, block.mlpUp, a.hidden.data(), Finish::gelu,
           normalise(a, width, block.mlpNorm));
    linear(pool, a.hidden.data(), positions, block.mlpDown, a.x.data(), Finish::accumulate);
}

} // namespace

std::vector<float> WhisperEncoder::encode(ThreadPool& pool, const WhisperModel& model, const LogMelSpectrogram& mel,
                                          std::size_t firstFrame, std::size_t positions)
{
    const auto width = static_cast<std::size_t>(model.hyper().audioState);
    const auto bins = static_cast<std::size_t>(mel.bins());
    // The second convolution has stride 2, so each position takes two frames.
    const std::size_t frames = 2 * positions;
    Activations a(positions, width, bins);

    // The input count is the window's own frame count, so the edges are padded with zeros even
    // where the spectrogram has frames beyond them.
    unfold(
        pool, frames, frames, bins, 1, [&](std::size_t t) { return mel.frame(firstFrame + t); }, a.columns.data());
    linear(pool, a.columns.data(), frames, model.conv1, a.hidden.data(), Finish::gelu);
    // This overwrites the columns of the first convolution, whose output is now in a.hidden with
    // width channels per frame.
    unfold(
        pool, positions, frames, width, 2, [&](std::size_t t) { return a.hidden.data() + t * width; },
        a.columns.data());
    linear(pool, a.columns.data(), positions, model.conv2, a.x.data(), Finish::gelu);
    // The embedding is read from its first row whatever firstFrame is, so positions may be at most
    // the 1500 rows that the model holds.
    VectorKernels::add(a.x.data(), model.audioPositions.data(), positions * width);

    for (const TransformerBlock& block : model.encoderBlocks)
        encoderBlock(pool, model, block, a, positions);
    std::vector<float> encoded(positions * width);
    TransformerOps::layerNorm(pool, a.x.data(), positions, model.encoderNorm, WhisperLayers::layerNormEpsilon,
                              encoded.data());
    return encoded;
}

} // namespace SpeechRecognizer
