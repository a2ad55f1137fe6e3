#pragma once

#include "TensorKernels/GroupQuantizedMatrix.h"

#include <vector>

namespace LanguageModel {

// The weights of one Qwen3 decoder layer: attention with per-head RMS norms of queries
// and keys, and a SwiGLU feed-forward block, both after an RMS norm.
struct DecoderLayer {
    std::vector<float> inputNorm;               // [hidden]
    TensorKernels::GroupQuantizedMatrix query;  // [heads * headDim x hidden]
    TensorKernels::GroupQuantizedMatrix key;    // [kvHeads * headDim x hidden]
    TensorKernels::GroupQuantizedMatrix value;  // [kvHeads * headDim x hidden]
    std::vector<float> queryNorm;               // [headDim]
    std::vector<float> keyNorm;                 // [headDim]
    TensorKernels::GroupQuantizedMatrix output; // [hidden x heads * headDim]
    std::vector<float> postAttentionNorm;       // [hidden]
    TensorKernels::GroupQuantizedMatrix gate;   // [intermediate x hidden]
    TensorKernels::GroupQuantizedMatrix up;     // [intermediate x hidden]
    TensorKernels::GroupQuantizedMatrix down;   // [hidden x intermediate]
};

} // namespace LanguageModel
