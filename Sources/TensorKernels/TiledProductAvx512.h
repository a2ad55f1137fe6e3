#pragma once

#include "TensorKernels/CpuFeatures.h"
#include "TensorKernels/GroupQuantizedMatrix.h"
#include "TensorKernels/PackedRows.h"
#include "TensorKernels/QuantizedActivations.h"
#include "TensorKernels/WeightMatrix.h"

#if TENSORKERNELS_X86

// The AVX-512 kernels of TiledProduct, for machines where CpuFeatures::hasAvx512Vnni() holds:
// vectors of 16 rows; tiles of 32 rows by 6 inputs in 8-bit products (each instruction 64
// multiply-adds), of 32 rows by 12 inputs in floats.
namespace TensorKernels::Avx512 {

// Weight rows [first, first + count) of w as the packed panel of the integer form (8-bit
// codes offset by 128, so unsigned, and offsets of -128 times the scale).
void packQ8_0(const WeightMatrix& w, std::size_t first, std::size_t count, PackedRows& out);
// The same for group-quantised rows, whose codes are unsigned already.
void packGrouped(const GroupQuantizedMatrix& w, std::size_t first, std::size_t count, PackedRows& out);
// Rows of any type as the packed panel of the float form.
void packFloat(const WeightMatrix& w, std::size_t first, std::size_t count, PackedRows& out);
// acc[i * w.paddedRows() + r] = packed row r . input row firstInput + i, for i < inputs.
void integerProducts(const PackedRows& w, const QuantizedActivations& a, std::size_t firstInput, std::size_t inputs,
                     float* acc);
// The same with the float form and input rows of x, w.cols apart.
void floatProducts(const PackedRows& w, const float* x, std::size_t firstInput, std::size_t inputs, float* acc);

} // namespace TensorKernels::Avx512

#endif
