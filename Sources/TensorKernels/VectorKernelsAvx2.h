#pragma once

#include "TensorKernels/CpuFeatures.h"
#include "TensorKernels/WeightType.h"

#include <cstddef>
#include <cstdint>

#if TENSORKERNELS_X86

// The AVX2/FMA/F16C versions of the VectorKernels that have one, for machines where
// CpuFeatures::hasAvx2() holds; same contracts as there.
namespace TensorKernels {
class QuantizedRow;
}

namespace TensorKernels::Avx2 {

float dot(WeightType type, const std::uint8_t* row, const float* x, std::size_t n);
void dot(WeightType type, const std::uint8_t* rows, std::size_t rowBytes, std::size_t count, const QuantizedRow& x,
         float* out);
void softmax(float* x, std::size_t n);
void layerNorm(const float* x, std::size_t n, const float* gamma, const float* beta, float eps, float* out);
void swiglu(float* gate, const float* up, std::size_t n);
// GELU by linear interpolation in a table of values[k] = GELU(-limit + k / stepsPerUnit), as
// VectorKernels::gelu does it, on the first n / 8 * 8 values; returns how many it did.
std::size_t geluFromTable(float* x, std::size_t n, const float* values, float limit, float stepsPerUnit);
// The blocks of QuantizedRow::quantize.
void quantizeRow(const float* x, std::size_t blocks, std::int8_t* quants, float* scales, float* sums,
                 std::int32_t* quantSums);

} // namespace TensorKernels::Avx2

#endif
