#pragma once

#include "TensorKernels/GroupQuantizedMatrix.h"

#include <cstddef>
#include <span>

namespace TensorKernels {

class QuantizedActivations;
class ThreadPool;

// y[m x w.rows] = x[m x w.cols] * W^T for 4-bit group-quantised weights. The input rows
// are quantised to int8 per group of 64 (QuantizedActivations), so the inner loops are
// integer dot products; the result differs from the exact product by that rounding only
// (relative error about 1/254 per group). One input row streams the weights once (memory
// bound); a few rows run through tiles that reuse each weight row for several inputs; from
// 16 rows on, TiledProduct takes blocks of weight rows, laid out once, through all of them
// (compute bound). AVX2 kernels where CpuFeatures allows them, a portable version otherwise.
namespace GroupQuantizedMatMul {

struct Product {
    const GroupQuantizedMatrix* weights;
    float* out; // [m x weights->rows]
};

void multiply(ThreadPool& pool, const float* x, std::size_t m, const GroupQuantizedMatrix& w, float* y);
// Several products of the same input (all weights with the same cols) in one job: the
// input is quantised once and the threads meet once.
void multiply(ThreadPool& pool, const float* x, std::size_t m, std::span<const Product> products);
// The first input row of `a` times the weight rows [first, first + count), on the calling
// thread: out[k] = W[first + k] . a. For the steps of a job whose items split the rows.
void rows(const GroupQuantizedMatrix& w, const QuantizedActivations& a, std::size_t first, std::size_t count,
          float* out);

} // namespace GroupQuantizedMatMul

} // namespace TensorKernels
