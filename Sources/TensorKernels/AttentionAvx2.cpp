/*
 * Computes attention scores and weighted value sums for a group of query heads that share one
 * key/value head, eight floats per register. Attention.cpp calls scores, applies softmax to each
 * head's row, then passes the rows to weightedSum. The functions are built for AVX2 and FMA
 * whatever the build's flags, so the CPU must be checked before a call.
 */
#include "TensorKernels/AttentionAvx2.h"

#if TENSORKERNELS_X86

#include "TensorKernels/VectorKernelsAvx2.h"

#include <immintrin.h>

namespace TensorKernels {

namespace {

constexpr std::size_t positionsPerRound = 8;

// The eight sums of the eight registers side by side.
__attribute__((target("avx2"))) inline __m256 sumsOf(const __m256 (&v)[positionsPerRound])
{
    // Two rounds of hadd add within each 128-bit half: the low half of quads holds the sums of
    // elements 0 to 3 of v[0] to v[3], the high half those of elements 4 to 7. The permutes gather
    // the low halves and the high halves, and adding them completes the eight sums in order.
    const __m256 quads = _mm256_hadd_ps(_mm256_hadd_ps(v[0], v[1]), _mm256_hadd_ps(v[2], v[3]));
    const __m256 quadsHigh = _mm256_hadd_ps(_mm256_hadd_ps(v[4], v[5]), _mm256_hadd_ps(v[6], v[7]));
    return _mm256_add_ps(_mm256_permute2f128_ps(quads, quadsHigh, 0x20),
                         _mm256_permute2f128_ps(quads, quadsHigh, 0x31));
}

} // namespace

__attribute__((target("avx2,fma"))) void Avx2::scores(const float* queries, std::size_t group, const float* keys,
                                                      std::size_t keyCount, std::size_t keyStride,
                                                      std::size_t headWidth, float scale, float* scores)
{
    const __m256 scales = _mm256_set1_ps(scale);
    std::size_t j = 0;
    // Eight keys per round, so that one sumsOf call yields eight neighbouring scores. With 19
    // keys, rounds start at 0 and 8, and keys 16 to 18 go through dot below.
    for (; j + positionsPerRound <= keyCount; j += positionsPerRound)
        for (std::size_t h = 0; h < group; ++h) {
            const float* q = queries + h * headWidth;
            __m256 sums[positionsPerRound];
            for (std::size_t k = 0; k < positionsPerRound; ++k)
                sums[k] = _mm256_setzero_ps();
            // There is no loop for leftover columns: headWidth must be a multiple of scoreColumns,
            // which the caller tests.
            for (std::size_t c = 0; c < headWidth; c += scoreColumns) {
                const __m256 query = _mm256_loadu_ps(q + c);
                for (std::size_t k = 0; k < positionsPerRound; ++k)
                    sums[k] = _mm256_fmadd_ps(query, _mm256_loadu_ps(keys + (j + k) * keyStride + c), sums[k]);
            }
            _mm256_storeu_ps(scores + h * keyCount + j, _mm256_mul_ps(sumsOf(sums), scales));
        }
    for (; j < keyCount; ++j)
        for (std::size_t h = 0; h < group; ++h)
            scores[h * keyCount + j] =
                Avx2::dot(WeightType::F32, reinterpret_cast<const std::uint8_t*>(queries + h * headWidth),
                          keys + j * keyStride, headWidth)
                * scale;
}

__attribute__((target("avx2,fma"))) void Avx2::weightedSum(const float* weights, std::size_t group, const float* values,
                                                           std::size_t keyCount, std::size_t valueStride,
                                                           std::size_t headWidth, float* out)
{
    constexpr int registers = weightedSumColumns / 8;
    // Each block of columns runs through all keys with its sums kept in registers and is stored
    // once at the end. So out needs no clearing beforehand, and zero keys give zeros. headWidth
    // must be a multiple of weightedSumColumns.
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
