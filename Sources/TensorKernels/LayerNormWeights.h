#pragma once

#include <vector>

namespace TensorKernels {

// The scale and shift of a layer normalisation, one value per column.
struct LayerNormWeights {
    std::vector<float> gamma;
    std::vector<float> beta;
};

} // namespace TensorKernels
