#pragma once

#include "TensorKernels/CpuFeatures.h"
#include "TensorKernels/GroupQuantizedMatrix.h"
#include "TensorKernels/PackedRows.h"
#include "TensorKernels/QuantizedActivations.h"
#include "TensorKernels/WeightMatrix.h"

#if TENSORKERNELS_X86

// The 256-bit kernels of TiledProduct, vectors of 8 rows; same contracts as the AVX-512 ones
// (TiledProductAvx512.h).
namespace TensorKernels::Avx2 {

// AVX2 alone has no 8-bit products that sum in 32 bits: its panel keeps the Q8_0 codes
// signed, and the kernels multiply their magnitudes with the inputs given the codes' signs
// (maddubs), in pairs summed in 16 bits, then in 32 (madd). Tiles of 8 rows by 4 inputs.
void packQ8_0(const WeightMatrix& w, std::size_t first, std::size_t count, PackedRows& out);
void packGrouped(const GroupQuantizedMatrix& w, std::size_t first, std::size_t count, PackedRows& out);
void integerProducts(const PackedRows& w, const QuantizedActivations& a, std::size_t firstInput, std::size_t inputs,
                     float* acc);
// Floats for AVX2 and AVX-VNNI alike: tiles of 16 rows by 6 inputs.
void packFloat(const WeightMatrix& w, std::size_t first, std::size_t count, PackedRows& out);
void packRows(const float* rows, std::size_t stride, std::size_t count, std::size_t cols, PackedRows& out);
void packColumns(const float* matrix, std::size_t stride, std::size_t count, std::size_t cols, PackedRows& out);
void floatProducts(const PackedRows& w, std::size_t vectors, std::size_t cols, const float* x, std::size_t xStride,
                   std::size_t inputs, float* acc, std::size_t accStride);

} // namespace TensorKernels::Avx2

// AVX-VNNI: unsigned codes as for AVX-512, tiles of 16 rows by 3 inputs, each 8-bit product
// instruction 32 multiply-adds. Needs CpuFeatures::hasAvxVnni().
namespace TensorKernels::AvxVnni {

void packQ8_0(const WeightMatrix& w, std::size_t first, std::size_t count, PackedRows& out);
void packGrouped(const GroupQuantizedMatrix& w, std::size_t first, std::size_t count, PackedRows& out);
void integerProducts(const PackedRows& w, const QuantizedActivations& a, std::size_t firstInput, std::size_t inputs,
                     float* acc);

} // namespace TensorKernels::AvxVnni

#endif
