#pragma once

#include "TensorKernels/CpuFeatures.h"

#include <cstddef>
#include <cstdint>

#if TENSORKERNELS_X86

// The AVX2/FMA/F16C kernels of HalfKeyValues, for machines where CpuFeatures::hasAvx2()
// holds. headWidth is a multiple of 8 throughout.
namespace TensorKernels::Avx2 {

// The first `rows` rows (a multiple of 8) of [rows x cols] floats at src, rows srcStride
// apart, as HalfKeyValues stores keys: per group of eight rows, cols vectors of eight
// halves, dst[(j / 8) * cols * 8 + c * 8 + j % 8] = half(src[j * srcStride + c]).
void transposeToHalves(const float* src, std::size_t srcStride, std::size_t rows, std::size_t cols, std::uint16_t* dst);
// dst[j * cols + c] = half(src[j * srcStride + c]) for j < rows, c < cols; cols a multiple of 8.
void toHalves(const float* src, std::size_t srcStride, std::size_t rows, std::size_t cols, std::uint16_t* dst);
// scores[j] = scale * sum_c query[c] * key(c, j) for j < 8 * groups, the keys in the layout
// of transposeToHalves.
void halfScores(const std::uint16_t* keys, std::size_t groups, std::size_t headWidth, const float* query, float scale,
                float* scores);
// out[c] = sum_j weights[j] * values[j * headWidth + c] for j < count.
void halfWeightedSum(const std::uint16_t* values, std::size_t count, std::size_t headWidth, const float* weights,
                     float* out);

} // namespace TensorKernels::Avx2

#endif
