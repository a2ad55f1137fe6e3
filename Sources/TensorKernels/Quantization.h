#pragma once

#include "TensorKernels/WeightType.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The block formats of the ggml quantised types (32 weights per block; d and m are
// binary16): Q8_0 w = q*d; Q4_0 w = (nibble-8)*d; Q4_1 w = nibble*d+m; Q5_0 w = (v-16)*d;
// Q5_1 w = v*d+m. Byte j of the nibbles holds element j low and j+16 high; bit j of qh
// is the fifth bit of element j.
class Quantization {
public:
    // n must be a whole number of blocks of the type. Q8_0 has an AVX2 path.
    static void dequantize(WeightType type, const std::uint8_t* src, float* dst, std::size_t n);
    static std::vector<std::uint8_t> quantizeQ8_0(const float* src, std::size_t n);
};
