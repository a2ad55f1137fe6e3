#pragma once

#include <cstddef>

// Byte layouts of the ggml quantised block formats. A block holds 32 weights and starts
// with its scale d (binary16); Q4_1 and Q5_1 follow it with the offset m (binary16), the Q5
// formats then with qh, the 32 fifth bits (bit j belongs to weight j), and all end with the
// quants: 32 signed bytes for Q8_0, else 16 bytes whose byte j holds weight j in the low
// and weight j+16 in the high nibble.
//   Q8_0 w = q*d   Q4_0 w = (nibble-8)*d   Q4_1 w = nibble*d+m   Q5_0 w = (v-16)*d   Q5_1 w = v*d+m
namespace TensorKernels::QuantBlocks {

inline constexpr std::size_t weights = 32;
inline constexpr std::size_t halfBytes = 2;
inline constexpr std::size_t highBitsBytes = 4;
inline constexpr std::size_t nibbleBytes = weights / 2;

inline constexpr std::size_t q8_0Bytes = halfBytes + weights;
inline constexpr std::size_t q4_0Bytes = halfBytes + nibbleBytes;
inline constexpr std::size_t q4_1Bytes = 2 * halfBytes + nibbleBytes;
inline constexpr std::size_t q5_0Bytes = halfBytes + highBitsBytes + nibbleBytes;
inline constexpr std::size_t q5_1Bytes = 2 * halfBytes + highBitsBytes + nibbleBytes;

} // namespace TensorKernels::QuantBlocks
