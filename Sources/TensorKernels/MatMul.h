#pragma once

#include "TensorKernels/TiledProduct.h"
#include "TensorKernels/WeightMatrix.h"

#include <cstddef>
#include <span>

namespace TensorKernels {

class QuantizedRow;
class ThreadPool;

// y[m x w.rows] = x[m x w.cols] * W^T (+ bias), the product of every linear layer.
// Few input rows stream the weights once through the dot kernels (memory bound), with
// integer products for quantised weights (the input rounded to 8 bits per block of 32);
// more rows go through TiledProduct (compute bound), in integer products for Q8_0 weights
// and in floats for the other types.
namespace MatMul {

struct Product {
    const WeightMatrix* weights;
    const float* bias; // may be null
    float* out;
    TiledProduct::Finish finish = TiledProduct::Finish::store;
};

void multiply(ThreadPool& pool, const float* x, std::size_t m, const WeightMatrix& w, const float* bias, float* y);
// Several products of the same input (query, key and value, say) as one job, so the
// threads meet once instead of once per product. prepare, when set, writes the rows of x
// first (TiledProduct::PrepareRows), within the job where the rows are many.
void multiply(ThreadPool& pool, const float* x, std::size_t m, std::span<const Product> products,
              const TiledProduct::PrepareRows& prepare = {});
// One input row times the weight rows [first, first + count), on the calling thread:
// out[k] = W[first + k] . x. Quantised weights take xq, the row quantised (integer
// products), the other types x.
void rows(const WeightMatrix& w, const float* x, const QuantizedRow& xq, std::size_t first, std::size_t count,
          float* out);

} // namespace MatMul

} // namespace TensorKernels
