#pragma once

#include "TensorKernels/CpuFeatures.h"

#include <cstddef>

#if TENSORKERNELS_X86

namespace TensorKernels::Avx2 {

constexpr std::size_t weightedSumColumns = 64;
constexpr std::size_t scoreColumns = 8;

// scores[h * keyCount + j] = scale * queries[h * headWidth, +headWidth) . keys[j * keyStride,
// +headWidth), for the `group` heads that read the same keys; headWidth a multiple of
// scoreColumns. Eight positions at a time, their eight sums gathered into one register by
// a single round of horizontal adds, each key row read once for the group.
void scores(const float* queries, std::size_t group, const float* keys, std::size_t keyCount, std::size_t keyStride,
            std::size_t headWidth, float scale, float* scores);

// out[h * headWidth + c] = sum over j < keyCount of weights[h * keyCount + j] *
// values[j * valueStride + c], for the `group` heads that read the same values;
// headWidth a multiple of weightedSumColumns. Each run of 64 columns keeps its sums in
// eight registers over all positions, where adding one position at a time to the result
// in memory would wait on the store of the position before.
void weightedSum(const float* weights, std::size_t group, const float* values, std::size_t keyCount,
                 std::size_t valueStride, std::size_t headWidth, float* out);

} // namespace TensorKernels::Avx2

#endif
