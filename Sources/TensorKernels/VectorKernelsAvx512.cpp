#include "TensorKernels/VectorKernelsAvx512.h"

#if TENSORKERNELS_X86

#include "TensorKernels/AlignedAllocator.h"
#include "TensorKernels/Avx512Intrinsics.h"
#include "TensorKernels/QuantBlocks.h"
#include "TensorKernels/QuantizedRow.h"

#include <algorithm>
#include <cstring>

namespace TensorKernels {

namespace {

using QuantBlocks::halfBytes;
using QuantBlocks::q8_0Bytes;
constexpr std::size_t weights = QuantBlocks::weights;

// A register holds a pair of blocks, the first in its low and the second in its high eight
// 32-bit lanes. The weights enter the 8-bit products offset by 128, as unsigned bytes, so
// each lane also holds 128 times the sum of its four activation quants; the eight lanes of
// a block start from -16 times the block's whole sum of quants, which cancels that.
// PairTables holds, per pair of activation blocks, those starting values and the two
// activation scales, each spread over its block's eight lanes.
struct PairTables {
    AlignedVector<float> scales;
    AlignedVector<std::int32_t> corrections;
};

__attribute__((target("avx512f"))) void spreadPairs(const QuantizedRow& x, PairTables& tables)
{
    const std::size_t blocks = x.size() / weights;
    const std::size_t pairs = (blocks + 1) / 2;
    tables.scales.resize(16 * pairs);
    tables.corrections.resize(16 * pairs);
    const __m512i spread = _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1);
    for (std::size_t b = 0; b < blocks; b += 16) {
        const std::size_t n = std::min<std::size_t>(16, blocks - b);
        const auto mask = static_cast<__mmask16>((1u << n) - 1);
        const __m512 scales = _mm512_maskz_loadu_ps(mask, x.scales() + b);
        const __m512i corrections =
            _mm512_mullo_epi32(_mm512_maskz_loadu_epi32(mask, x.quantSums() + b), _mm512_set1_epi32(-16));
        for (std::size_t k = 0; 2 * k < n; ++k) {
            const __m512i lanes = _mm512_add_epi32(spread, _mm512_set1_epi32(static_cast<int>(2 * k)));
            const std::size_t at = 16 * (b / 2 + k);
            _mm512_store_ps(tables.scales.data() + at, _mm512_permutexvar_ps(lanes, scales));
            _mm512_store_si512(tables.corrections.data() + at, _mm512_permutexvar_epi32(lanes, corrections));
        }
    }
}

// The weight scales of a pair of blocks as eight binary16 copies of each.
__attribute__((target("avx2"))) inline __m256i twoScales(const std::uint8_t* first, const std::uint8_t* second)
{
    std::uint16_t a, b;
    std::memcpy(&a, first, halfBytes);
    std::memcpy(&b, second, halfBytes);
    return _mm256_blend_epi32(_mm256_set1_epi16(static_cast<short>(a)), _mm256_set1_epi16(static_cast<short>(b)), 0xf0);
}

__attribute__((target("avx2"))) inline __m256i quantsAt(const std::uint8_t* block)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + halfBytes));
}

// acc plus the products of a pair of weight blocks, given as their quants and scales, with
// activation pair p, whose quants are q.
__attribute__((target("avx512f,avx512bw,avx512vnni,avx2,fma,f16c"))) inline __m512
pairProducts(__m256i low, __m256i high, __m256i halves, __m512i q, const PairTables& x, std::size_t p, __m512 acc)
{
    const __m512i offset = _mm512_set1_epi8(static_cast<char>(0x80));
    const __m512i w = _mm512_xor_si512(_mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1), offset);
    const __m512i sums = _mm512_dpbusd_epi32(_mm512_load_si512(x.corrections.data() + 16 * p), w, q);
    const __m512 scale = _mm512_mul_ps(_mm512_cvtph_ps(halves), _mm512_load_ps(x.scales.data() + 16 * p));
    return _mm512_fmadd_ps(_mm512_cvtepi32_ps(sums), scale, acc);
}

// One row at a time: the hardware prefetchers follow one stream best (two rows side by
// side, sharing each activation load, ran at half the speed). The software prefetch runs
// further ahead of them; 8 KiB was the fastest distance on the vocabulary projection.
constexpr std::size_t prefetchBytes = 8192;

__attribute__((target("avx512f,avx512bw,avx512vnni,avx2,fma,f16c"))) inline __m512
rowPair(const std::uint8_t* row, const std::int8_t* quants, const PairTables& x, std::size_t p, __m512 acc)
{
    const std::uint8_t* pair = row + p * 2 * q8_0Bytes;
    _mm_prefetch(reinterpret_cast<const char*>(pair + prefetchBytes), _MM_HINT_T0);
    return pairProducts(quantsAt(pair), quantsAt(pair + q8_0Bytes), twoScales(pair, pair + q8_0Bytes),
                        _mm512_loadu_si512(quants + p * 2 * weights), x, p, acc);
}

__attribute__((target("avx512f,avx512bw,avx512vnni,avx2,fma,f16c"))) float
dotRow(const std::uint8_t* row, const std::int8_t* quants, std::size_t blocks, const PairTables& x)
{
    // Two accumulators, for alternate pairs, halve the chain of multiply-adds.
    __m512 even = _mm512_setzero_ps(), odd = _mm512_setzero_ps();
    const std::size_t fullPairs = blocks / 2;
    std::size_t p = 0;
    for (; p + 2 <= fullPairs; p += 2) {
        even = rowPair(row, quants, x, p, even);
        odd = rowPair(row, quants, x, p + 1, odd);
    }
    if (p < fullPairs)
        even = rowPair(row, quants, x, p, even);
    if (blocks % 2 == 1) {
        // The last block alone: the high half meets zero quants, whatever its weights.
        const std::uint8_t* block = row + fullPairs * 2 * q8_0Bytes;
        const __m512i q = _mm512_zextsi256_si512(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(quants + fullPairs * 2 * weights)));
        odd = pairProducts(quantsAt(block), _mm256_setzero_si256(), twoScales(block, block), q, x, fullPairs, odd);
    }
    return _mm512_reduce_add_ps(_mm512_add_ps(even, odd));
}

// exp with the Cephes range reduction and polynomial, the AVX2 kernel's steps on 16 lanes;
// relative error about 2e-7.
__attribute__((target("avx512f"))) __m512 exp512(__m512 x)
{
    x = _mm512_min_ps(_mm512_max_ps(x, _mm512_set1_ps(-87.3f)), _mm512_set1_ps(88.3f));
    __m512 fx = _mm512_roundscale_ps(_mm512_fmadd_ps(x, _mm512_set1_ps(1.44269504088896341f), _mm512_set1_ps(0.5f)),
                                     _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    x = _mm512_fnmadd_ps(fx, _mm512_set1_ps(0.693359375f), x);
    x = _mm512_fnmadd_ps(fx, _mm512_set1_ps(-2.12194440e-4f), x);
    __m512 y = _mm512_set1_ps(1.9875691500e-4f);
    y = _mm512_fmadd_ps(y, x, _mm512_set1_ps(1.3981999507e-3f));
    y = _mm512_fmadd_ps(y, x, _mm512_set1_ps(8.3334519073e-3f));
    y = _mm512_fmadd_ps(y, x, _mm512_set1_ps(4.1665795894e-2f));
    y = _mm512_fmadd_ps(y, x, _mm512_set1_ps(1.6666665459e-1f));
    y = _mm512_fmadd_ps(y, x, _mm512_set1_ps(5.0000001201e-1f));
    y = _mm512_fmadd_ps(y, _mm512_mul_ps(x, x), _mm512_add_ps(x, _mm512_set1_ps(1.0f)));
    const __m512i exponent = _mm512_slli_epi32(_mm512_add_epi32(_mm512_cvtps_epi32(fx), _mm512_set1_epi32(127)), 23);
    return _mm512_mul_ps(y, _mm512_castsi512_ps(exponent));
}

__attribute__((target("avx512f"))) inline __mmask16 firstLanes(std::size_t n)
{
    return static_cast<__mmask16>(n >= 16 ? 0xffffu : (1u << n) - 1);
}

// GELU(x) = x * erfc(-x / sqrt 2) / 2, erfc by the Chebyshev fit of Numerical Recipes
// (relative error below 1.2e-7): a few multiply-adds and an exp, where the table of the
// other kernels takes two gathers per lane. Outside (-10, 10) and for NaN it gives what the
// table does: x above, 0 below and for NaN.
__attribute__((target("avx512f"))) __m512 gelu16(__m512 x)
{
    const __m512 z = _mm512_mul_ps(x, _mm512_set1_ps(-0.70710678118654752f));
    const __m512 a = _mm512_abs_ps(z);
    const __m512 t = _mm512_div_ps(_mm512_set1_ps(1.0f), _mm512_fmadd_ps(a, _mm512_set1_ps(0.5f), _mm512_set1_ps(1.0f)));
    __m512 p = _mm512_set1_ps(0.17087277f);
    for (const float c : {-0.82215223f, 1.48851587f, -1.13520398f, 0.27886807f, -0.18628806f, 0.09678418f, 0.37409196f,
                          1.00002368f})
        p = _mm512_fmadd_ps(p, t, _mm512_set1_ps(c));
    const __m512 exponent = _mm512_fnmadd_ps(a, a, _mm512_fmadd_ps(p, t, _mm512_set1_ps(-1.26551223f)));
    const __m512 tail = _mm512_mul_ps(t, exp512(exponent)); // erfc(|z|)
    const __mmask16 negative = _mm512_cmp_ps_mask(z, _mm512_setzero_ps(), _CMP_LT_OQ);
    const __m512 erfc = _mm512_mask_sub_ps(tail, negative, _mm512_set1_ps(2.0f), tail);
    const __m512 y = _mm512_mul_ps(_mm512_mul_ps(x, _mm512_set1_ps(0.5f)), erfc);
    const __mmask16 inside = _mm512_cmp_ps_mask(x, _mm512_set1_ps(-10.0f), _CMP_GT_OQ)
                             & _mm512_cmp_ps_mask(x, _mm512_set1_ps(10.0f), _CMP_LT_OQ);
    const __mmask16 above = _mm512_cmp_ps_mask(x, _mm512_set1_ps(10.0f), _CMP_GE_OQ);
    return _mm512_mask_mov_ps(_mm512_maskz_mov_ps(inside, y), above, x);
}

__attribute__((target("avx512f"))) void geluKernel(float* x, std::size_t n)
{
    for (std::size_t i = 0; i < n; i += 16) {
        const __mmask16 lanes = firstLanes(n - i);
        _mm512_mask_storeu_ps(x + i, lanes, gelu16(_mm512_maskz_loadu_ps(lanes, x + i)));
    }
}

} // namespace

void Avx512::gelu(float* x, std::size_t n)
{
    geluKernel(x, n);
}

void Avx512::dotQ8_0(const std::uint8_t* rows, std::size_t rowBytes, std::size_t count, const QuantizedRow& x,
                     float* out)
{
    thread_local PairTables tables;
    spreadPairs(x, tables);
    const std::size_t blocks = x.size() / weights;
    for (std::size_t k = 0; k < count; ++k)
        out[k] = dotRow(rows + k * rowBytes, x.quants(), blocks, tables);
}

} // namespace TensorKernels

#endif
