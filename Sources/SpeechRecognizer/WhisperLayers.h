#pragma once

#include "TensorKernels/LayerNormWeights.h"

#include <cstddef>
#include <vector>

namespace TensorKernels {
class ThreadPool;
}

namespace SpeechRecognizer {

struct TransformerBlock;

// The steps of Whisper's pre-norm transformer blocks that encoder and decoder share.
namespace WhisperLayers {

inline constexpr float layerNormEpsilon = 1e-5f;

std::vector<float> layerNorm(TensorKernels::ThreadPool& pool, const std::vector<float>& x, std::size_t rows,
                             const TensorKernels::LayerNormWeights& norm);
// x += MLP(LN(x)) with the block's GELU feed-forward layers.
void feedForward(TensorKernels::ThreadPool& pool, const TransformerBlock& block, std::vector<float>& x,
                 std::size_t rows);

} // namespace WhisperLayers

} // namespace SpeechRecognizer
