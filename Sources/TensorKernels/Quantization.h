#pragma once

#include "TensorKernels/WeightType.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Conversion between floats and the block formats of QuantBlocks.h.
namespace TensorKernels::Quantization {

// One block of a quantised type as small integers with their scale and offset:
// weight j = values[j] * d + m.
struct BlockValues {
    std::int8_t values[32];
    float d;
    float m;
};

BlockValues decodeBlock(WeightType type, const std::uint8_t* block);
// n must be a whole number of blocks of the type. Q8_0 has an AVX2 path.
void dequantize(WeightType type, const std::uint8_t* src, float* dst, std::size_t n);
// n must be a whole number of blocks: d = max|x| / 127, q = round(x / d).
std::vector<std::uint8_t> quantizeQ8_0(const float* src, std::size_t n);

} // namespace TensorKernels::Quantization
