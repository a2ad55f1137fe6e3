#pragma once

#include "TensorKernels/WeightType.h"

#include <cstddef>
#include <cstdint>

// Per-vector maths. dot, softmax, layerNorm and gelu run AVX2/FMA/F16C code when CpuFeatures allows
// it and a portable version otherwise; the two agree within float rounding. The integer Q8_0
// products and gelu run AVX-512 code where the machine has it.
namespace TensorKernels {
class QuantizedRow;
}

namespace TensorKernels::VectorKernels {

// Dot product of a weight row of n elements (any WeightType) with n floats.
float dot(WeightType type, const std::uint8_t* row, const float* x, std::size_t n);
// Dot product of a row of a quantised type (WeightTypeInfo::isQuantized) with a quantised
// row of as many elements, in integer arithmetic within each block. It differs from the
// float product by the rounding of x to 8 bits per block (relative error about 1/254 of
// each block's largest value), within what the weights' own rounding allows.
float dot(WeightType type, const std::uint8_t* row, const QuantizedRow& x);
// The same for `count` consecutive rows, rowBytes apart: out[k] = dot(type, rows + k * rowBytes, x).
void dot(WeightType type, const std::uint8_t* rows, std::size_t rowBytes, std::size_t count, const QuantizedRow& x,
         float* out);
// In place: x = softmax(x).
void softmax(float* x, std::size_t n);
// out = (x - mean) / sqrt(var + eps) * gamma + beta.
void layerNorm(const float* x, std::size_t n, const float* gamma, const float* beta, float eps, float* out);
// In place: x = x * Phi(x), the erf form of GELU, within 2e-6.
void gelu(float* x, std::size_t n);
// out = x / sqrt(mean(x^2) + eps) * weight; out may be x.
void rmsNorm(const float* x, std::size_t n, const float* weight, float eps, float* out);
// In place: gate = silu(gate) * up, silu(g) = g / (1 + exp(-g)).
void swiglu(float* gate, const float* up, std::size_t n);
// In place: x += y.
void add(float* x, const float* y, std::size_t n);
// In place: x += a * y.
void addScaled(float* x, const float* y, float a, std::size_t n);

} // namespace TensorKernels::VectorKernels
