#pragma once

#include "TensorKernels/GroupQuantizedMatrix.h"
#include "TensorKernels/QuantizedActivations.h"

#include <cstddef>

namespace TensorKernels {

// One call of a group-quantised product kernel: weight row `row` times T quantised inputs
// from `input` on, the row's scales and biases already as floats (groups each). Writes
// out[t * outStride] = sum over the row of weight * input, for t < T.
struct GroupQuantizedBlock {
    const GroupQuantizedMatrix& w;
    const QuantizedActivations& a;
    std::size_t row;
    std::size_t input;
    const float* scales;
    const float* biases;
    float* out;
    std::size_t outStride;
};

// A kernel for one block shape (T inputs).
using GroupQuantizedKernel = void (*)(const GroupQuantizedBlock&);

} // namespace TensorKernels
