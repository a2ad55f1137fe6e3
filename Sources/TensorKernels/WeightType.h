#pragma once

#include <cstddef>
#include <optional>

namespace TensorKernels {

// Storage types of weight matrices; the values are the ggml type numbers.
enum class WeightType { F32 = 0, F16 = 1, Q4_0 = 2, Q4_1 = 3, Q5_0 = 6, Q5_1 = 7, Q8_0 = 8 };

// Layout facts of a weight type: elements per block and bytes per block.
namespace WeightTypeInfo {

std::optional<WeightType> fromNumber(int number);
std::size_t blockElements(WeightType type);
std::size_t blockBytes(WeightType type);
// Whether the type is one of the 32-weight block formats of QuantBlocks.h.
bool isQuantized(WeightType type);
// Bytes of a row of n elements; 0 when n is not a whole number of blocks.
std::size_t rowBytes(WeightType type, std::size_t n);
const char* name(WeightType type);

} // namespace WeightTypeInfo

} // namespace TensorKernels
