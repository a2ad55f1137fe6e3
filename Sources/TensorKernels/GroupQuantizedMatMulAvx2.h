#pragma once

#include "TensorKernels/CpuFeatures.h"
#include "TensorKernels/GroupQuantizedBlock.h"

#if TENSORKERNELS_X86

namespace TensorKernels::Avx2 {

// The AVX2 kernel for blocks of one weight row and `inputs` (1 to 4) inputs.
GroupQuantizedKernel groupQuantizedKernel(int inputs);

// out[k] = W[first + k] . input row `input` of a, for k < count: the weight rows streamed one
// after the other, their scales and biases read straight from the matrix.
void groupQuantizedRows(const GroupQuantizedMatrix& w, const QuantizedActivations& a, std::size_t input,
                        std::size_t first, std::size_t count, float* out);

// `groups` groups of 64 values of x to the codes, scales and sums of QuantizedActivations.
void quantizeGroups(const float* x, std::size_t groups, std::int8_t* codes, float* scales, float* sums);

} // namespace TensorKernels::Avx2

#endif
