#include "TensorKernels/AttentionAvx2.h"

#if TENSORKERNELS_X86

#include <immintrin.h>

namespace TensorKernels {

__attribute__((target("avx2,fma"))) void Avx2::weightedSum(const float* weights, std::size_t group, const float* values,
                                                           std::size_t keyCount, std::size_t valueStride,
                                                           std::size_t headWidth, float* out)
{
    constexpr int registers = weightedSumColumns / 8;
    for (std::size_t h = 0; h < group; ++h)
        for (std::size_t c = 0; c < headWidth; c += weightedSumColumns) {
            __m256 sums[registers];
            for (int k = 0; k < registers; ++k)
                sums[k] = _mm256_setzero_ps();
            for (std::size_t j = 0; j < keyCount; ++j) {
                const __m256 weight = _mm256_broadcast_ss(weights + h * keyCount + j);
                const float* row = values + j * valueStride + c;
                for (int k = 0; k < registers; ++k)
                    sums[k] = _mm256_fmadd_ps(weight, _mm256_loadu_ps(row + 8 * k), sums[k]);
            }
            for (int k = 0; k < registers; ++k)
                _mm256_storeu_ps(out + h * headWidth + c + 8 * k, sums[k]);
        }
}

} // namespace TensorKernels

#endif
