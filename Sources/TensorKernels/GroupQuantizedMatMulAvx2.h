#pragma once

#include "TensorKernels/CpuFeatures.h"
#include "TensorKernels/GroupQuantizedBlock.h"

#if TENSORKERNELS_X86

namespace TensorKernels::Avx2 {

// The AVX2 kernel for blocks of `rows` weight rows and `inputs` inputs: rows 1 to 4 with
// one input, or rows 1 and 2 with up to 4 inputs; none for other shapes.
GroupQuantizedKernel groupQuantizedKernel(int rows, int inputs);

} // namespace TensorKernels::Avx2

#endif
