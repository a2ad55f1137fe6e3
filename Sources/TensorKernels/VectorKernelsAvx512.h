#pragma once

#include "TensorKernels/CpuFeatures.h"

#include <cstddef>
#include <cstdint>

#if TENSORKERNELS_X86

namespace TensorKernels {
class QuantizedRow;
}

namespace TensorKernels::Avx512 {

// VectorKernels::dot of `count` consecutive Q8_0 rows, rowBytes apart, with a quantised
// row, for machines where CpuFeatures::hasAvx512Vnni() holds. The sums of a block's
// products are exact in integers, as in the AVX2 kernel; only the float steps that scale
// and add them are ordered differently.
void dotQ8_0(const std::uint8_t* rows, std::size_t rowBytes, std::size_t count, const QuantizedRow& x, float* out);
// VectorKernels::gelu in closed form, within 1e-6 of the table the other kernels read.
void gelu(float* x, std::size_t n);

} // namespace TensorKernels::Avx512

#endif
