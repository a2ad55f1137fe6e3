#pragma once

#include "TensorKernels/GroupQuantizedMatrix.h"
#include "TensorKernels/WeightMatrix.h"

#include <cstddef>
#include <functional>
#include <span>

namespace TensorKernels {

struct PackedRows;
class ThreadPool;

// y[m x rows] = x[m x cols] * W^T (+ bias) for many input rows, compute bound: each task
// lays out a panel of weight rows once for the kernels and takes it through a run of input
// rows, a few hundred values of a row at a time, so that the panel's part stays in the
// first-level cache while the inputs pass and the inputs' part while the panel's rows pass.
//
// Q8_0 and group-quantised weights meet the input rows quantised to 8 bits per block or
// group (QuantizedActivations), in 8-bit products summed in 32-bit lanes; the result differs
// from the float product by that rounding (relative error about 1/254 of each block's
// largest input). Weights of the other types are widened to floats and meet the input as it
// is. Kernels: AVX-512 VNNI, AVX-VNNI or AVX2 as CpuFeatures allows, the portable version
// otherwise; they agree within float rounding (the integer products exactly).
namespace TiledProduct {

// What becomes of the products of an input row, with the bias added, on the way out.
enum class Finish {
    store,      // out = x W^T + bias
    gelu,       // out = GELU(x W^T + bias), the erf form
    accumulate, // out += x W^T + bias, a residual connection
};

struct Product {
    // The weights: a matrix of any WeightType, or else a group-quantised one.
    const WeightMatrix* weights = nullptr;
    const GroupQuantizedMatrix* grouped = nullptr;
    const float* bias = nullptr; // a value per weight row; may be null
    float* out = nullptr;        // [m x rows]
    Finish finish = Finish::store;

    std::size_t rows() const { return weights ? weights->rows : grouped->rows; }
    std::size_t cols() const { return weights ? weights->cols : grouped->cols; }
};

// Writes input rows [first, first + count) of x: a step of the rows before the products (a
// layer norm, say) that runs in the same job, on whichever thread takes the rows.
using PrepareRows = std::function<void(std::size_t first, std::size_t count)>;

// Several products of the same input (their weights of the same cols) in one job: the input
// is quantised once for each layout the weights need, and the threads meet once. With
// prepare, the job's first phase has it write the rows of x before they are used.
void multiply(ThreadPool& pool, const float* x, std::size_t m, std::span<const Product> products,
              const PrepareRows& prepare = {});

// The float tiles on the calling thread, for callers that lay out panels themselves (the
// keys and values of an attention); a panel is for the kernels it was laid out for, so the
// kernels must not be held back in between.
// count rows of cols floats, `stride` apart, as a panel.
void packRows(const float* rows, std::size_t stride, std::size_t count, std::size_t cols, PackedRows& out);
// The first count columns of a matrix of cols rows, `stride` apart, as the rows of a panel.
void packColumns(const float* matrix, std::size_t stride, std::size_t count, std::size_t cols, PackedRows& out);
// out[i * outStride + r] = panel row r . x row i over the first `cols` columns, for r < rows and
// i < inputs; rows of x lie xStride apart. out has room for whole vectors of the panel's
// rows (outStride at least the rows rounded up to w.lanes), which may receive values.
void multiplyPanel(const PackedRows& w, std::size_t rows, std::size_t cols, const float* x, std::size_t xStride,
                   std::size_t inputs, float* out, std::size_t outStride);

} // namespace TiledProduct

} // namespace TensorKernels
