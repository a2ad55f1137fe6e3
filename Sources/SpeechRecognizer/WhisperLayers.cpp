/*
 * Computes the layer norm and the feed-forward step on whole activations by chaining the
 * pool-based tensor operations with Whisper's epsilon.
 */
#include "SpeechRecognizer/WhisperLayers.h"

#include "SpeechRecognizer/WhisperModel.h"
#include "TensorKernels/TransformerOps.h"

namespace SpeechRecognizer {

using namespace TensorKernels;

std::vector<float> WhisperLayers::layerNorm(ThreadPool& pool, const std::vector<float>& x, std::size_t rows,
                                            const LayerNormWeights& norm)
{
    return TransformerOps::layerNorm(pool, x, rows, norm, layerNormEpsilon);
}

void WhisperLayers::feedForward(ThreadPool& pool, const TransformerBlock& block, std::vector<float>& x,
                                std::size_t rows)
{
    // The norm goes into a copy because x itself must stay unnormalised for the residual addition
    // at the end. With width 64, hidden has 256 values per row.
    const std::vector<float> normed = layerNorm(pool, x, rows, block.mlpNorm);
    std::vector<float> hidden = TransformerOps::linear(pool, normed.data(), rows, block.mlpUp);
    TransformerOps::gelu(pool, hidden);
    TransformerOps::add(pool, x, TransformerOps::linear(pool, hidden.data(), rows, block.mlpDown));
}

} // namespace SpeechRecognizer
