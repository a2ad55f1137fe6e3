#pragma once

#include "TensorKernels/CpuFeatures.h"
#include "TensorKernels/GroupQuantizedMatrix.h"
#include "TensorKernels/InterleavedActivations.h"
#include "TensorKernels/QuantizedActivations.h"

#include <cstddef>

#if TENSORKERNELS_X86

namespace TensorKernels::Avx512 {

// Weight rows [first, first + count) of w times every row of a, on the calling thread:
// out[t * outStride + k] = W[first + k] . row t of a, for t < a.rows() and k < count.
// The rows are unpacked once into 8-bit codes; then tiles of 4 rows by 32 inputs keep
// their sums in registers over a few groups at a time, the lanes of a register being 16
// inputs, so each 8-bit product instruction does 64 multiply-adds. Needs
// CpuFeatures::hasAvx512Vnni().
void groupQuantizedTiles(const GroupQuantizedMatrix& w, const InterleavedActivations& a, std::size_t first,
                         std::size_t count, float* out, std::size_t outStride);

// out[k] = W[first + k] . input row `input` of a, for k < count, as the AVX2 kernel of the
// same name computes it: 16 groups at a time, their scales combined with the input's in
// one register, each pair of groups a pair of 8-bit dot product instructions.
void groupQuantizedRows(const GroupQuantizedMatrix& w, const QuantizedActivations& a, std::size_t input,
                        std::size_t first, std::size_t count, float* out);

} // namespace TensorKernels::Avx512

#endif
