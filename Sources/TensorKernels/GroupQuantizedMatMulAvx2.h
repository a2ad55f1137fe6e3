#pragma once

#include "TensorKernels/CpuFeatures.h"
#include "TensorKernels/GroupQuantizedBlock.h"

#if TENSORKERNELS_X86

namespace TensorKernels::Avx2 {

// The AVX2 kernel for blocks of `rows` (1 or 2) weight rows and `inputs` (1 to 4) inputs.
GroupQuantizedKernel groupQuantizedKernel(int rows, int inputs);

} // namespace TensorKernels::Avx2

#endif
