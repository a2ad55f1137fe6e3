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
// acc[i * w.paddedRows() + r] = packed row r . input row firstInput + i, for i < inputs.
void integerProducts(const PackedRows& w, const QuantizedActivations& a, std::size_t firstInput, std::size_t inputs,
                     float* acc);
// Rows of any type as the packed panel of the float form.
void packFloat(const WeightMatrix& w, std::size_t first, std::size_t count, PackedRows& out);
// count rows of floats, cols each and `stride` apart, as the float panel.
void packRows(const float* rows, std::size_t stride, std::size_t count, std::size_t cols, PackedRows& out);
// The first count columns of a matrix of cols rows, `stride` apart, as the rows of the panel.
void packColumns(const float* matrix, std::size_t stride, std::size_t count, std::size_t cols, PackedRows& out);
// acc[i * accStride + r] = packed row r . x row i over the first `cols` columns, for the rows
// of the panel's first `vectors` vectors and i < inputs; the rows of x lie xStride apart.
void floatProducts(const PackedRows& w, std::size_t vectors, std::size_t cols, const float* x, std::size_t xStride,
                   std::size_t inputs, float* acc, std::size_t accStride);

} // namespace TensorKernels::Avx512

#endif
