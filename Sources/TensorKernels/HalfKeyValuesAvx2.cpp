/*
 * Converts floats to binary16 and runs the two streaming loops of attention on them, widening
 * eight halves at a time back to floats. transposeToHalves and toHalves write the layouts that
 * halfScores and halfWeightedSum later read. Both readers work in rounds of eight accumulators
 * held in registers, storing results once per round, and then finish the remainder with a single
 * accumulator.
 */
#include "TensorKernels/HalfKeyValuesAvx2.h"

#if TENSORKERNELS_X86

#include <immintrin.h>

namespace TensorKernels {

namespace {

__attribute__((target("avx2,f16c"))) inline __m128i halves(__m256 v)
{
    // The rounding mode is fixed here rather than taken from the thread's control register, so
    // vector and scalar conversions round alike, to nearest even.
    return _mm256_cvtps_ph(v, _MM_FROUND_TO_NEAREST_INT);
}

__attribute__((target("avx2,f16c"))) inline __m256 floats(const std::uint16_t* p)
{
    return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Eight accumulators, eight vectors of positions or columns: enough independent chains to
// keep both multiply-add units busy.
constexpr std::size_t lanes = 8;

// One query reads a head's keys and values once, from memory rather than cache, and too
// briefly for the hardware prefetchers to get far ahead: the loops prefetch the data of
// their next round (the scores' next eight groups) or that many bytes ahead (the values).
constexpr std::size_t valuesAhead = 4096;

inline void prefetch(const void* p)
{
    _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0);
}

} // namespace

__attribute__((target("avx2,f16c"))) void
Avx2::transposeToHalves(const float* src, std::size_t srcStride, std::size_t rows, std::size_t cols, std::uint16_t* dst)
{
    // Element offsets of one column in eight successive rows. They are 32-bit, so seven times
    // srcStride must fit in an int.
    const __m256i offsets =
        _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(static_cast<int>(srcStride)));
    // As j is a multiple of 8, j * cols is already the start of its group. Each gather collects
    // one column of eight rows, which becomes one stored vector of eight halves.
    for (std::size_t j = 0; j < rows; j += 8)
        for (std::size_t c = 0; c < cols; ++c)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + j * cols + c * 8),
                             halves(_mm256_i32gather_ps(src + j * srcStride + c, offsets, 4)));
}

__attribute__((target("avx2,f16c"))) void Avx2::toHalves(const float* src, std::size_t srcStride, std::size_t rows,
                                                         std::size_t cols, std::uint16_t* dst)
{
    // Source rows are srcStride apart, destination rows are packed. Without a column tail, cols
    // that is not a multiple of 8 would spill into the next row.
    for (std::size_t j = 0; j < rows; ++j)
        for (std::size_t c = 0; c < cols; c += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + j * cols + c),
                             halves(_mm256_loadu_ps(src + j * srcStride + c)));
}

__attribute__((target("avx2,fma,f16c"))) void Avx2::halfScores(const std::uint16_t* keys, std::size_t groups,
                                                               std::size_t headWidth, const float* query, float scale,
                                                               float* scores)
{
    const std::size_t group = 8 * headWidth;
    std::size_t g = 0;
    // With 188 groups this runs 23 rounds and leaves 4 groups to the single loop.
    for (; g + lanes <= groups; g += lanes) {
        __m256 acc[lanes];
        for (auto& a : acc)
            a = _mm256_setzero_ps();
        // The next round's eight groups, 128 * headWidth bytes: 128 bytes per column.
        const auto* next = reinterpret_cast<const std::uint8_t*>(keys + (g + lanes) * group);
        for (std::size_t c = 0; c < headWidth; ++c) {
            // Two cache lines per column sweep the whole next round in address order, although the
            // reads hop between eight groups. In the last rounds the addresses may pass the end of
            // the keys; a prefetch there does not fault.
            prefetch(next + 128 * c);
            prefetch(next + 128 * c + 64);
            const __m256 q = _mm256_set1_ps(query[c] * scale);
            for (std::size_t k = 0; k < lanes; ++k)
                acc[k] = _mm256_fmadd_ps(floats(keys + (g + k) * group + 8 * c), q, acc[k]);
        }
        // Lane i of accumulator k is the finished score of position 8 * (g + k) + i, so nothing is
        // summed across lanes.
        for (std::size_t k = 0; k < lanes; ++k)
            _mm256_storeu_ps(scores + 8 * (g + k), acc[k]);
    }
    for (; g < groups; ++g) {
        __m256 acc = _mm256_setzero_ps();
        for (std::size_t c = 0; c < headWidth; ++c)
            acc = _mm256_fmadd_ps(floats(keys + g * group + 8 * c), _mm256_set1_ps(query[c] * scale), acc);
        _mm256_storeu_ps(scores + 8 * g, acc);
    }
}

__attribute__((target("avx2,fma,f16c"))) void Avx2::halfWeightedSum(const std::uint16_t* values, std::size_t count,
                                                                    std::size_t headWidth, const float* weights,
                                                                    float* out)
{
    std::size_t c = 0;
    // Takes strips of 64 columns, each over all positions, so the sums stay in registers instead
    // of being reloaded from out for every position. A width of 80 is one strip of 64, then two of
    // 8.
    for (; c + 8 * lanes <= headWidth; c += 8 * lanes) {
        __m256 acc[lanes];
        for (auto& a : acc)
            a = _mm256_setzero_ps();
        for (std::size_t j = 0; j < count; ++j) {
            const auto* row = reinterpret_cast<const std::uint8_t*>(values + j * headWidth + c);
            // A strip's row is 64 halves, or 128 bytes, hence two lines. At headWidth 64 the
            // distance is 32 positions.
            prefetch(row + valuesAhead);
            prefetch(row + valuesAhead + 64);
            const __m256 p = _mm256_set1_ps(weights[j]);
            for (std::size_t k = 0; k < lanes; ++k)
                acc[k] = _mm256_fmadd_ps(floats(values + j * headWidth + c + 8 * k), p, acc[k]);
        }
        for (std::size_t k = 0; k < lanes; ++k)
            _mm256_storeu_ps(out + c + 8 * k, acc[k]);
    }
    for (; c < headWidth; c += 8) {
        __m256 acc = _mm256_setzero_ps();
        for (std::size_t j = 0; j < count; ++j)
            acc = _mm256_fmadd_ps(floats(values + j * headWidth + c), _mm256_set1_ps(weights[j]), acc);
        // Results overwrite out, so the caller need not clear it; a count of zero stores zeros.
        _mm256_storeu_ps(out + c, acc);
    }
}

} // namespace TensorKernels

#endif
