#pragma once

#include "TensorKernels/GroupQuantizedMatrix.h"
#include "TensorKernels/QuantizedActivations.h"

#include <cstddef>
#include <cstdint>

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

// The integer dot product of one group: its groupBytes bytes of weight nibbles, low then
// high, with the input's groupSize codes, the even half meeting the low nibbles.
inline std::int32_t groupCodeDot(const std::uint8_t* bytes, const std::int8_t* codes)
{
    const std::int8_t* odd = codes + GroupQuantizedMatrix::groupBytes;
    std::int32_t dot = 0;
    for (std::size_t j = 0; j < GroupQuantizedMatrix::groupBytes; ++j)
        dot += (bytes[j] & 0x0f) * codes[j] + (bytes[j] >> 4) * odd[j];
    return dot;
}

} // namespace TensorKernels
