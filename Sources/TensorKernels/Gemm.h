#pragma once

// Row-major single-precision GEMM through OpenBLAS, always on the calling thread:
// C[m x n] = alpha * A[m x k] * op(B) + beta * C, op(B) = B[k x n] or B^T with B[n x k].
// Parallelism comes from the ThreadPool around the calls, so OpenBLAS's own threads
// are switched off once, which also makes concurrent calls safe.
namespace TensorKernels::Gemm {

void multiply(bool transposeB, int m, int n, int k, float alpha, const float* a, int lda, const float* b, int ldb,
              float beta, float* c, int ldc);

} // namespace TensorKernels::Gemm
