#pragma once

#include <cstddef>
#include <cstdint>

// IEEE binary16 conversion, round to nearest even (what F16C does).
namespace TensorKernels::Half {

float toFloat(std::uint16_t h);
std::uint16_t fromFloat(float f);
void toFloat(const std::uint16_t* src, float* dst, std::size_t n);

} // namespace TensorKernels::Half
