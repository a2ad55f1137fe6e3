/*
 * Forwards row-major products to cblas_sgemm once call_once has set OpenBLAS to one thread;
 * concurrent first callers wait there, so none multiplies before the setting is made.
 */
#include "TensorKernels/Gemm.h"

#include <cblas.h>
#include <mutex>

namespace TensorKernels {

void Gemm::multiply(bool transposeB, int m, int n, int k, float alpha, const float* a, int lda, const float* b, int ldb,
                    float beta, float* c, int ldc)
{
    static std::once_flag singleThreaded;
    std::call_once(singleThreaded, [] { openblas_set_num_threads(1); });
    cblas_sgemm(CblasRowMajor, CblasNoTrans, transposeB ? CblasTrans : CblasNoTrans, m, n, k, alpha, a, lda, b, ldb,
                beta, c, ldc);
}

} // namespace TensorKernels
