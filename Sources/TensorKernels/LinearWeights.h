#pragma once

#include "TensorKernels/WeightMatrix.h"

#include <vector>

namespace TensorKernels {

// A linear layer y = x * W^T + b.
struct LinearWeights {
    WeightMatrix weight;     // [out x in]
    std::vector<float> bias; // out values; empty when the layer has none

    const float* biasData() const { return bias.empty() ? nullptr : bias.data(); }
};

} // namespace TensorKernels
