#pragma once

#include "TensorKernels/WeightMatrix.h"

#include <cstddef>

class ThreadPool;

// y[m x w.rows] = x[m x w.cols] * W^T (+ bias), the product of every linear layer.
// Few input rows stream the weights once through the dot kernels (memory bound);
// more rows go through sgemm on panels of weight rows, dequantised per panel.
class MatMul {
public:
    static void multiply(ThreadPool& pool, const float* x, std::size_t m, const WeightMatrix& w, const float* bias,
                         float* y);
};
