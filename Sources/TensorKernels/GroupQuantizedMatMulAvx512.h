#pragma once

#include "TensorKernels/CpuFeatures.h"
#include "TensorKernels/GroupQuantizedMatrix.h"
#include "TensorKernels/QuantizedActivations.h"

#include <cstddef>

#if TENSORKERNELS_X86

namespace TensorKernels::Avx512 {

// out[k] = W[first + k] . input row `input` of a, for k < count, as the AVX2 kernel of the
// same name computes it: 16 groups at a time, their scales combined with the input's in
// one register, each pair of groups a pair of 8-bit dot product instructions. Needs
// CpuFeatures::hasAvx512Vnni().
void groupQuantizedRows(const GroupQuantizedMatrix& w, const QuantizedActivations& a, std::size_t input,
                        std::size_t first, std::size_t count, float* out);

} // namespace TensorKernels::Avx512

#endif
