#pragma once

#include "SpeechRecognizer/WhisperModel.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

class ThreadPool;

namespace Whisper {

// The row-wise steps shared by encoder and decoder blocks, spread over the pool.
class TransformerOps {
public:
    static std::vector<float> layerNorm(ThreadPool& pool, const std::vector<float>& x, std::size_t rows,
                                        const LayerNormWeights& norm);
    static std::vector<float> linear(ThreadPool& pool, const float* x, std::size_t rows, const LinearWeights& layer);
    // Several layers applied to the same input in one job of the pool.
    static std::vector<std::vector<float>> linears(ThreadPool& pool, const float* x, std::size_t rows,
                                                   std::initializer_list<const LinearWeights*> layers);
    static void gelu(ThreadPool& pool, std::vector<float>& x);
    static void add(ThreadPool& pool, std::vector<float>& x, const std::vector<float>& y);
    // x += MLP(LN(x)) with the block's GELU feed-forward layers.
    static void feedForward(ThreadPool& pool, const TransformerBlock& block, std::vector<float>& x, std::size_t rows);
};

} // namespace Whisper
