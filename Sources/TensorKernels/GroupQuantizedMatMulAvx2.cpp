#include "TensorKernels/GroupQuantizedMatMulAvx2.h"

#if TENSORKERNELS_X86

#include <immintrin.h>

namespace TensorKernels {

namespace {

constexpr std::size_t groupSize = GroupQuantizedMatrix::groupSize;
constexpr std::size_t groupBytes = GroupQuantizedMatrix::groupBytes;
// About one row of a 2048-wide matrix ahead: far enough to hide the memory's latency.
constexpr std::size_t prefetchBytes = 1024;

__attribute__((target("avx2,fma"))) inline float horizontalSum(__m256 v)
{
    __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    s = _mm_add_ss(s, _mm_movehdup_ps(s));
    return _mm_cvtss_f32(s);
}

__attribute__((target("avx2,fma"))) float biasTermAvx2(const float* biases, const float* sums, std::size_t groups)
{
    __m256 acc = _mm256_setzero_ps();
    std::size_t g = 0;
    for (; g + 8 <= groups; g += 8)
        acc = _mm256_fmadd_ps(_mm256_loadu_ps(biases + g), _mm256_loadu_ps(sums + g), acc);
    float sum = horizontalSum(acc);
    for (; g < groups; ++g)
        sum += biases[g] * sums[g];
    return sum;
}

// Per group: the low and high nibbles of 32 weight bytes times the even and odd int8
// inputs (maddubs: unsigned times signed, pairs summed to int16 without overflow since
// 2 * 15 * 127 fits), widened to int32 pairs, then scaled in float.
template <int R, int T> __attribute__((target("avx2,fma"))) void blockAvx2(const GroupQuantizedBlock& b)
{
    const std::size_t groups = b.w.groups();
    const __m256i lowNibbles = _mm256_set1_epi8(0x0f);
    const __m256i ones = _mm256_set1_epi16(1);
    const std::uint8_t* codes[R];
    for (int r = 0; r < R; ++r)
        codes[r] = b.w.rowCodes(b.row + r);
    const std::int8_t* inputs[T];
    const float* inputScales[T];
    for (int t = 0; t < T; ++t) {
        inputs[t] = b.a.codes(b.input + t);
        inputScales[t] = b.a.scales(b.input + t);
    }
    __m256 acc[R][T];
    for (int r = 0; r < R; ++r)
        for (int t = 0; t < T; ++t)
            acc[r][t] = _mm256_setzero_ps();

    for (std::size_t g = 0; g < groups; ++g) {
        __m256i low[R];
        __m256i high[R];
        for (int r = 0; r < R; ++r) {
            _mm_prefetch(reinterpret_cast<const char*>(codes[r] + g * groupBytes + prefetchBytes), _MM_HINT_T0);
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes[r] + g * groupBytes));
            low[r] = _mm256_and_si256(bytes, lowNibbles);
            high[r] = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), lowNibbles);
        }
        for (int t = 0; t < T; ++t) {
            const auto* q = reinterpret_cast<const __m256i*>(inputs[t] + g * groupSize);
            const __m256i even = _mm256_loadu_si256(q);
            const __m256i odd = _mm256_loadu_si256(q + 1);
            const float d = inputScales[t][g];
            for (int r = 0; r < R; ++r) {
                const __m256i pairs =
                    _mm256_add_epi16(_mm256_maddubs_epi16(low[r], even), _mm256_maddubs_epi16(high[r], odd));
                const __m256 dot = _mm256_cvtepi32_ps(_mm256_madd_epi16(pairs, ones));
                acc[r][t] = _mm256_fmadd_ps(dot, _mm256_set1_ps(b.scales[r * groups + g] * d), acc[r][t]);
            }
        }
    }
    for (int r = 0; r < R; ++r)
        for (int t = 0; t < T; ++t)
            b.out[t * b.outStride + r] =
                horizontalSum(acc[r][t]) + biasTermAvx2(b.biases + r * groups, b.a.sums(b.input + t), groups);
}

} // namespace

GroupQuantizedKernel Avx2::groupQuantizedKernel(int rows, int inputs)
{
    static constexpr GroupQuantizedKernel kernels[2][4] = {
        {&blockAvx2<1, 1>, &blockAvx2<1, 2>, &blockAvx2<1, 3>, &blockAvx2<1, 4>},
        {&blockAvx2<2, 1>, &blockAvx2<2, 2>, &blockAvx2<2, 3>, &blockAvx2<2, 4>},
    };
    return kernels[rows - 1][inputs - 1];
}

} // namespace TensorKernels

#endif
