/*
 * Computes dot products of weight rows, softmax, layer normalisation, a table-driven GELU and a
 * gated SiLU on eight floats at a time. A weight row can meet plain floats, after its weights are
 * widened or dequantised, or a quantised activation row, where products are summed as integers
 * within a block and scaled as floats afterwards. The quants, scales and sums for that second path
 * come from quantizeRow, whose limit of 127 on the quants is what keeps the 16-bit steps of the
 * products from saturating. The instructions are enabled per function by target attributes, so a
 * caller must know that the CPU has AVX2, FMA and F16C before entering. Loops take whole vectors
 * first and then finish the tail with scalar code, except where the count is in blocks or the
 * caller finishes.
 */
#include "TensorKernels/VectorKernelsAvx2.h"

#if TENSORKERNELS_X86

#include "TensorKernels/Half.h"
#include "TensorKernels/QuantBlocks.h"
#include "TensorKernels/Quantization.h"
#include "TensorKernels/QuantizedRow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <limits>
#include <vector>

namespace TensorKernels {

namespace {

using QuantBlocks::halfBytes;
using QuantBlocks::q8_0Bytes;

// A row product reads its weights once, from memory. A software prefetch this far ahead,
// beside the hardware prefetchers, keeps more of them in flight (as in the AVX-512 row
// kernel); rows follow each other, so near a row's end it fetches the next rows.
constexpr std::size_t prefetchBytes = 8192;

// A prefetch is a hint and does not fault, so an address beyond the last row costs at most a
// useless fetch.
inline void prefetchAhead(const void* p)
{
    _mm_prefetch(static_cast<const char*>(p) + prefetchBytes, _MM_HINT_T0);
}

// Folds eight lanes to four, two and one. Lanes 1 to 8 give (6, 8, 10, 12), then 16 and 20 in the
// low two lanes, then 36.
__attribute__((target("avx2,fma"))) float horizontalSum(__m256 v)
{
    __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    s = _mm_add_ss(s, _mm_movehdup_ps(s));
    return _mm_cvtss_f32(s);
}

// Four independent accumulators hide the FMA latency, so the loads set the pace.
__attribute__((target("avx2,fma"))) float dotF32Avx2(const float* w, const float* x, std::size_t n)
{
    __m256 acc[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
    std::size_t i = 0;
    // For n = 45 this loop takes 32 elements, the next takes 8 and the scalar one the last 5. The
    // unaligned loads put no alignment demand on w or x.
    for (; i + 32 <= n; i += 32)
        for (int k = 0; k < 4; ++k)
            acc[k] = _mm256_fmadd_ps(_mm256_loadu_ps(w + i + 8 * k), _mm256_loadu_ps(x + i + 8 * k), acc[k]);
    for (; i + 8 <= n; i += 8)
        acc[0] = _mm256_fmadd_ps(_mm256_loadu_ps(w + i), _mm256_loadu_ps(x + i), acc[0]);
    float sum = horizontalSum(_mm256_add_ps(_mm256_add_ps(acc[0], acc[1]), _mm256_add_ps(acc[2], acc[3])));
    for (; i < n; ++i)
        sum += w[i] * x[i];
    return sum;
}

// The same scheme as dotF32Avx2, with eight binary16 weights widened to floats by F16C before each
// multiply-add. The last n % 8 weights are converted one by one through Half::toFloat.
__attribute__((target("avx2,fma,f16c"))) float dotF16Avx2(const std::uint16_t* w, const float* x, std::size_t n)
{
    __m256 acc[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        prefetchAhead(w + i); // 32 halves: one cache line
        for (int k = 0; k < 4; ++k) {
            const __m256 wk = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i + 8 * k)));
            acc[k] = _mm256_fmadd_ps(wk, _mm256_loadu_ps(x + i + 8 * k), acc[k]);
        }
    }
    for (; i + 8 <= n; i += 8)
        acc[0] = _mm256_fmadd_ps(_mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i))),
                                 _mm256_loadu_ps(x + i), acc[0]);
    float sum = horizontalSum(_mm256_add_ps(_mm256_add_ps(acc[0], acc[1]), _mm256_add_ps(acc[2], acc[3])));
    for (; i < n; ++i)
        sum += Half::toFloat(w[i]) * x[i];
    return sum;
}

// Eight quants of a Q8_0 block as floats.
__attribute__((target("avx2,fma,f16c"))) inline __m256 part(const std::uint8_t* block, int i)
{
    // Loads exactly 8 bytes, so the last part (i = 3) ends with the block's 32nd quant and does
    // not read beyond it. The widening keeps the sign.
    return _mm256_cvtepi32_ps(
        _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(block + halfBytes + 8 * i))));
}

// One block: the 32 products summed in two independent chains, then scaled once.
__attribute__((target("avx2,fma,f16c"))) inline __m256 blockQ8_0(const std::uint8_t* block, const float* x, __m256 acc)
{
    __m256 even = _mm256_mul_ps(part(block, 0), _mm256_loadu_ps(x));
    __m256 odd = _mm256_mul_ps(part(block, 1), _mm256_loadu_ps(x + 8));
    even = _mm256_fmadd_ps(part(block, 2), _mm256_loadu_ps(x + 16), even);
    odd = _mm256_fmadd_ps(part(block, 3), _mm256_loadu_ps(x + 24), odd);
    // The block begins with its binary16 scale. Copying it with memcpy makes no assumption about
    // the alignment of the block.
    std::uint16_t dh;
    std::memcpy(&dh, block, halfBytes);
    return _mm256_fmadd_ps(_mm256_add_ps(even, odd), _mm256_set1_ps(_cvtsh_ss(dh)), acc);
}

__attribute__((target("avx2,fma,f16c"))) float dotQ8_0Avx2(const std::uint8_t* row, const float* x, std::size_t n)
{
    __m256 acc[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
    constexpr std::size_t weights = QuantBlocks::weights;
    // Counts whole blocks only, so n has to be a multiple of 32; there is no scalar tail here for
    // a partial block.
    const std::size_t blocks = n / weights;
    std::size_t b = 0;
    // Consecutive blocks go to different accumulators, so the multiply-adds of one pass do not
    // wait for each other. Up to three blocks left over go to the first one.
    for (; b + 4 <= blocks; b += 4)
        for (std::size_t k = 0; k < 4; ++k)
            acc[k] = blockQ8_0(row + (b + k) * q8_0Bytes, x + (b + k) * weights, acc[k]);
    for (; b < blocks; ++b)
        acc[0] = blockQ8_0(row + b * q8_0Bytes, x + b * weights, acc[0]);
    return horizontalSum(_mm256_add_ps(_mm256_add_ps(acc[0], acc[1]), _mm256_add_ps(acc[2], acc[3])));
}

// ---- integer products with a quantised activation row ----

// Eight int32 sums of the products of 32 signed bytes w and q (|w| <= 128, |q| <= 127, so
// no pair of products saturates the 16-bit step).
__attribute__((target("avx2"))) inline __m256i productsSigned(__m256i w, __m256i q)
{
    // maddubs wants its first operand unsigned, so the sign of w is moved onto q: w = -3, q = 5
    // becomes 3 * -5 = -15. A w of -128 keeps its bit pattern, which reads as 128 unsigned. A pair
    // then reaches at most 2 * 128 * 127 = 32512, below 32767. A q of -128 would break this, as it
    // cannot be negated in 8 bits.
    const __m256i pairs = _mm256_maddubs_epi16(_mm256_sign_epi8(w, w), _mm256_sign_epi8(q, w));
    // Multiplying by ones adds neighbouring 16-bit sums into 32 bits, so each lane ends up with
    // four products.
    return _mm256_madd_epi16(pairs, _mm256_set1_epi16(1));
}

// The same for unsigned w up to 31.
__attribute__((target("avx2"))) inline __m256i productsUnsigned(__m256i w, __m256i q)
{
    // No sign has to be moved, since w is already unsigned. A pair reaches at most 2 * 31 * 127 =
    // 7874, far from 16-bit saturation.
    return _mm256_madd_epi16(_mm256_maddubs_epi16(w, q), _mm256_set1_epi16(1));
}

// The 16 nibble bytes of a block as 32 bytes in weight order: low nibbles, then high ones.
__attribute__((target("avx2"))) inline __m256i nibbles(const std::uint8_t* p)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // The shift works on 16-bit units and drags bits of the neighbouring byte into the upper half
    // of each byte; the mask removes them. A first byte of 0xA3 gives 3 for weight 0 and 10 for
    // weight 16.
    return _mm256_and_si256(_mm256_set_m128i(_mm_srli_epi16(bytes, 4), bytes), _mm256_set1_epi8(0x0f));
}

// Bit j of the 32-bit qh as byte j: 16 where it is set, 0 where not.
__attribute__((target("avx2"))) inline __m256i fifthBits(const std::uint8_t* p)
{
    std::uint32_t qh;
    std::memcpy(&qh, p, QuantBlocks::highBitsBytes);
    // The byte shuffle cannot cross 128-bit lanes, but qh is repeated in every 32-bit lane, so
    // indices 0 to 3 find its four bytes in both halves.
    const __m256i byteOfBit = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, //
                                               2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
    const __m256i bytes = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(qh)), byteOfBit);
    // Byte j of this constant has just bit j % 8 set. Bit 10 of qh, for instance, is bit 2 of its
    // byte 1: output byte 10 receives that byte, tests it against 0x04 and becomes 16 if the bit
    // is set.
    const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
    const __m256i set = _mm256_cmpeq_epi8(_mm256_and_si256(bytes, bit), bit);
    return _mm256_and_si256(set, _mm256_set1_epi8(16));
}

// The distance from one block to the next. The default branch also catches the float types, so
// this is meant to be instantiated for quantised types alone, as the dispatch in Avx2::dot does.
template <WeightType type> constexpr std::size_t blockBytesOf()
{
    switch (type) {
    case WeightType::Q8_0: return QuantBlocks::q8_0Bytes;
    case WeightType::Q4_0: return QuantBlocks::q4_0Bytes;
    case WeightType::Q4_1: return QuantBlocks::q4_1Bytes;
    case WeightType::Q5_0: return QuantBlocks::q5_0Bytes;
    default: return QuantBlocks::q5_1Bytes;
    }
}

// These types store a second binary16 number after the scale, and their weights are scale * quant
// + offset with unsigned quants. The others have signed quants and no offset.
template <WeightType type> constexpr bool hasOffset = type == WeightType::Q4_1 || type == WeightType::Q5_1;

// The integer products of one block of weights with 32 quants.
template <WeightType type>
__attribute__((target("avx2"))) inline __m256i blockProducts(const std::uint8_t* block, __m256i q)
{
    // The quants follow one binary16 number, or two for the types with an offset; in the 5-bit
    // types the 32 high bits come in between. OR can join the fifth bit because a nibble occupies
    // only the low four bits. The signed types then subtract their midpoint: 4 bits give -8 to 7
    // and 5 bits -16 to 15, so nibble 3 with its fifth bit set is 19 - 16 = 3.
    constexpr std::size_t h = QuantBlocks::halfBytes, qh = QuantBlocks::highBitsBytes;
    if constexpr (type == WeightType::Q8_0)
        return productsSigned(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + h)), q);
    else if constexpr (type == WeightType::Q4_0)
        return productsSigned(_mm256_sub_epi8(nibbles(block + h), _mm256_set1_epi8(8)), q);
    else if constexpr (type == WeightType::Q4_1)
        return productsUnsigned(nibbles(block + 2 * h), q);
    else if constexpr (type == WeightType::Q5_0)
        return productsSigned(
            _mm256_sub_epi8(_mm256_or_si256(nibbles(block + h + qh), fifthBits(block + h)), _mm256_set1_epi8(16)), q);
    else
        return productsUnsigned(_mm256_or_si256(nibbles(block + 2 * h + qh), fifthBits(block + 2 * h)), q);
}

__attribute__((target("f16c"))) inline float halfAt(const std::uint8_t* p)
{
    std::uint16_t h;
    std::memcpy(&h, p, QuantBlocks::halfBytes);
    return _cvtsh_ss(h);
}

// The integer products of block b of a row with its 32 quants.
template <WeightType type>
__attribute__((target("avx2"))) inline __m256i products(const std::uint8_t* row, const std::int8_t* quants,
                                                        std::size_t b)
{
    return blockProducts<type>(row + b * blockBytesOf<type>(),
                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(quants + b * QuantBlocks::weights)));
}

// The binary16 numbers at p, p + stride, p + 2 * stride and p + 3 * stride as floats.
__attribute__((target("avx2,f16c"))) inline __m128 fourHalves(const std::uint8_t* p, std::size_t stride)
{
    // The four numbers lie a block apart, so they are first packed into 8 contiguous bytes, which
    // one F16C instruction converts.
    std::uint16_t h[4];
    for (int k = 0; k < 4; ++k)
        std::memcpy(h + k, p + k * stride, QuantBlocks::halfBytes);
    return _mm_cvtph_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(h)));
}

// Four blocks at a time: two rounds of horizontal adds leave in each 128-bit half the four
// blocks' partial sums side by side, so one conversion and one multiply-add with their
// four scales (repeated in both halves) serve four blocks, and the chain of multiply-adds
// is a quarter as long.
template <WeightType type>
__attribute__((target("avx2,fma,f16c"))) float dotQuantized(const std::uint8_t* row, const QuantizedRow& x)
{
    constexpr std::size_t weights = QuantBlocks::weights, bytes = blockBytesOf<type>();
    // The length comes from the activation row alone; the weight row must hold at least as many
    // blocks.
    const std::size_t blocks = x.size() / weights;
    const std::int8_t* quants = x.quants();
    const float* scales = x.scales();
    __m256 acc = _mm256_setzero_ps();
    __m128 offsets = _mm_setzero_ps();
    std::size_t b = 0;
    for (; b + 4 <= blocks; b += 4) {
        // Touches each cache line's worth of the four blocks once, at the prefetch distance.
        for (std::size_t line = 0; line < 4 * bytes; line += CpuFeatures::cacheLineBytes)
            prefetchAhead(row + b * bytes + line);
        // The nesting fixes the order: lane k of each 128-bit half belongs to block b + k, which
        // must match the order in which the scales are loaded below.
        const __m256i sums = _mm256_hadd_epi32(
            _mm256_hadd_epi32(products<type>(row, quants, b), products<type>(row, quants, b + 1)),
            _mm256_hadd_epi32(products<type>(row, quants, b + 2), products<type>(row, quants, b + 3)));
        // Weight scale times activation scale, one product per block.
        const __m128 d = _mm_mul_ps(fourHalves(row + b * bytes, bytes), _mm_loadu_ps(scales + b));
        // Each lane sums 16 products, at most 16 * 128 * 127 = 260096 in magnitude. That is below
        // 2^24, so the conversion to float is exact.
        acc = _mm256_fmadd_ps(_mm256_cvtepi32_ps(sums), _mm256_set_m128(d, d), acc);
        // The sum of (scale * quant + offset) * x over a block splits into the scaled integer part
        // and offset * sum(x). The stored sums were taken from the floats before rounding, so the
        // offset part does not suffer from the 8-bit quants.
        if constexpr (hasOffset<type>)
            offsets = _mm_fmadd_ps(fourHalves(row + b * bytes + QuantBlocks::halfBytes, bytes),
                                   _mm_loadu_ps(x.sums() + b), offsets);
    }
    // The offset terms join the low half, so one horizontal sum serves both. For types without an
    // offset they are zero.
    float sum = horizontalSum(_mm256_add_ps(acc, _mm256_set_m128(_mm_setzero_ps(), offsets)));
    // Up to three remaining blocks, with the same formula one block at a time.
    for (; b < blocks; ++b) {
        const std::uint8_t* block = row + b * bytes;
        sum += horizontalSum(_mm256_cvtepi32_ps(products<type>(row, quants, b))) * (halfAt(block) * scales[b]);
        if constexpr (hasOffset<type>)
            sum += halfAt(block + QuantBlocks::halfBytes) * x.sums()[b];
    }
    return sum;
}

// The row loop inside the kernel's own target, so each row costs no dispatch.
template <WeightType type>
__attribute__((target("avx2,fma,f16c"))) void dotRows(const std::uint8_t* rows, std::size_t rowBytes, std::size_t count,
                                                      const QuantizedRow& x, float* out)
{
    for (std::size_t k = 0; k < count; ++k)
        out[k] = dotQuantized<type>(rows + k * rowBytes, x);
}

// One block of 32 floats to quants, scale and sum, as QuantizedRow defines them.
__attribute__((target("avx2,fma"))) void quantizeBlock(const float* x, std::int8_t* q, float& scale, float& sum,
                                                       std::int32_t& quantSum)
{
    const __m256 v[4] = {_mm256_loadu_ps(x), _mm256_loadu_ps(x + 8), _mm256_loadu_ps(x + 16), _mm256_loadu_ps(x + 24)};
    // Clears the sign bit, which gives the absolute value.
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    __m256 amax = _mm256_and_ps(v[0], magnitude);
    for (int k = 1; k < 4; ++k)
        amax = _mm256_max_ps(amax, _mm256_and_ps(v[k], magnitude));
    float largest[8];
    _mm256_storeu_ps(largest, amax);
    // The largest magnitude maps to 127, so no quant reaches -128, which productsSigned relies on.
    // With a largest value of 2.54 the scale is 0.02: 1.0 becomes 50 and -2.54 becomes -127.
    scale = *std::max_element(largest, largest + 8) / 127.0f;
    // Taken from the floats and not from the quants, because dotQuantized multiplies it by the
    // weights' offset.
    sum = horizontalSum(_mm256_add_ps(_mm256_add_ps(v[0], v[1]), _mm256_add_ps(v[2], v[3])));
    // A block of zeros has scale 0. Its inverse is set to 0 so that its quants come out as 0
    // instead of going through 0 * infinity.
    const __m256 inverse = _mm256_set1_ps(scale != 0.0f ? 1.0f / scale : 0.0f);
    __m256i i[4];
    for (int k = 0; k < 4; ++k)
        i[k] = _mm256_cvtps_epi32(_mm256_mul_ps(v[k], inverse)); // rounds to nearest even
    // The packs interleave the 128-bit lanes; the permutation puts the groups of four back.
    const __m256i packed = _mm256_packs_epi16(_mm256_packs_epi32(i[0], i[1]), _mm256_packs_epi32(i[2], i[3]));
    // Numbering the groups of four quants 0 to 7, the packs leave them as 0, 2, 4, 6, 1, 3, 5, 7.
    const __m256i ordered = _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(q), ordered);
    // Summed from the stored bytes, so the sum matches them even where the packs saturated.
    const __m256i pairs = _mm256_madd_epi16(_mm256_maddubs_epi16(_mm256_set1_epi8(1), ordered), _mm256_set1_epi16(1));
    // Folds the eight partial sums to one, at most 32 * 127 = 4064 in magnitude. The products in
    // this file do not read quantSum; the AVX-512 ones use it to cancel the 128 they add to the
    // weights.
    __m128i total = _mm_add_epi32(_mm256_castsi256_si128(pairs), _mm256_extracti128_si256(pairs, 1));
    total = _mm_add_epi32(total, _mm_unpackhi_epi64(total, total));
    quantSum = _mm_cvtsi128_si32(_mm_add_epi32(total, _mm_shuffle_epi32(total, 1)));
}

// exp with the Cephes range reduction and polynomial; relative error about 2e-7.
__attribute__((target("avx2,fma"))) __m256 exp256(__m256 x)
{
    // The limits keep fx between -126 and 127, so the biased exponent built at the end stays
    // within 1 to 254, the range of normal floats. Minus infinity therefore gives about 1.2e-38
    // and not 0.
    x = _mm256_min_ps(_mm256_max_ps(x, _mm256_set1_ps(-87.3f)), _mm256_set1_ps(88.3f));
    // The nearest whole number of powers of two: x = 1 gives floor(1.94) = 1, leaving 0.307 for
    // the polynomial, and e^0.307 * 2 is about 2.718.
    __m256 fx = _mm256_floor_ps(_mm256_fmadd_ps(x, _mm256_set1_ps(1.44269504088896341f), _mm256_set1_ps(0.5f)));
    // ln 2 is subtracted in two parts, a short one and a small correction, which keeps more digits
    // of the remainder than a single rounded constant would.
    x = _mm256_fnmadd_ps(fx, _mm256_set1_ps(0.693359375f), x);
    x = _mm256_fnmadd_ps(fx, _mm256_set1_ps(-2.12194440e-4f), x);
    // Horner's scheme from the highest coefficient down; the last step adds the terms 1 + x to y *
    // x^2.
    __m256 y = _mm256_set1_ps(1.9875691500e-4f);
    y = _mm256_fmadd_ps(y, x, _mm256_set1_ps(1.3981999507e-3f));
    y = _mm256_fmadd_ps(y, x, _mm256_set1_ps(8.3334519073e-3f));
    y = _mm256_fmadd_ps(y, x, _mm256_set1_ps(4.1665795894e-2f));
    y = _mm256_fmadd_ps(y, x, _mm256_set1_ps(1.6666665459e-1f));
    y = _mm256_fmadd_ps(y, x, _mm256_set1_ps(5.0000001201e-1f));
    y = _mm256_fmadd_ps(y, _mm256_mul_ps(x, x), _mm256_add_ps(x, _mm256_set1_ps(1.0f)));
    // Writes fx + 127 into the exponent field of a float, which makes 2^fx without another
    // multiplication.
    const __m256i exponent = _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(fx), _mm256_set1_epi32(127)), 23);
    return _mm256_mul_ps(y, _mm256_castsi256_ps(exponent));
}

__attribute__((target("avx2,fma"))) float maximumAvx2(const float* x, std::size_t n)
{
    // Starting from minus infinity lets the scalar loop do all the work when n is below 8, and
    // makes it the result for an empty row.
    __m256 best = _mm256_set1_ps(-std::numeric_limits<float>::infinity());
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        best = _mm256_max_ps(best, _mm256_loadu_ps(x + i));
    __m128 m = _mm_max_ps(_mm256_castps256_ps128(best), _mm256_extractf128_ps(best, 1));
    m = _mm_max_ps(m, _mm_movehl_ps(m, m));
    m = _mm_max_ss(m, _mm_movehdup_ps(m));
    float maximum = _mm_cvtss_f32(m);
    for (; i < n; ++i)
        maximum = std::max(maximum, x[i]);
    return maximum;
}

__attribute__((target("avx2,fma"))) void softmaxKernel(float* x, std::size_t n)
{
    // Subtracting the maximum leaves the result unchanged but makes the largest exponent 0, so for
    // finite input nothing overflows and the sum is at least about 1. (1000, 999) becomes 1 and
    // 0.368, which normalise to 0.731 and 0.269. The maximum needs its own pass, since the next
    // loop overwrites x.
    const float maximum = maximumAvx2(x, n);
    const __m256 maxV = _mm256_set1_ps(maximum);
    __m256 sumV = _mm256_setzero_ps();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 e = exp256(_mm256_sub_ps(_mm256_loadu_ps(x + i), maxV));
        _mm256_storeu_ps(x + i, e);
        sumV = _mm256_add_ps(sumV, e);
    }
    float sum = horizontalSum(sumV);
    for (; i < n; ++i) {
        x[i] = std::exp(x[i] - maximum);
        sum += x[i];
    }
    // Scaling has to wait for the complete sum, tail included.
    const __m256 scale = _mm256_set1_ps(1.0f / sum);
    i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(x + i, _mm256_mul_ps(_mm256_loadu_ps(x + i), scale));
    for (; i < n; ++i)
        x[i] *= 1.0f / sum;
}

// The two sums of the normalisation in sixteen lanes each: a serial float sum over a
// row would spend a cycle count of four times the width in the latency of its additions.
__attribute__((target("avx2,fma"))) void layerNormKernel(const float* x, std::size_t n, const float* gamma,
                                                         const float* beta, float eps, float* out)
{
    __m256 sums[2] = {_mm256_setzero_ps(), _mm256_setzero_ps()};
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16)
        for (int k = 0; k < 2; ++k)
            sums[k] = _mm256_add_ps(sums[k], _mm256_loadu_ps(x + i + 8 * k));
    float total = horizontalSum(_mm256_add_ps(sums[0], sums[1]));
    // i is where the vector loop stopped, so this adds up to 15 leftover elements; the loop over
    // the squares uses the same split.
    for (std::size_t j = i; j < n; ++j)
        total += x[j];
    const float mean = total / static_cast<float>(n);
    const __m256 meanV = _mm256_set1_ps(mean);
    // The squares are taken around the finished mean in a second pass, which loses less precision
    // than subtracting the squared mean from a mean of squares.
    sums[0] = sums[1] = _mm256_setzero_ps();
    for (i = 0; i + 16 <= n; i += 16)
        for (int k = 0; k < 2; ++k) {
            const __m256 d = _mm256_sub_ps(_mm256_loadu_ps(x + i + 8 * k), meanV);
            sums[k] = _mm256_fmadd_ps(d, d, sums[k]);
        }
    float squares = horizontalSum(_mm256_add_ps(sums[0], sums[1]));
    for (std::size_t j = i; j < n; ++j)
        squares += (x[j] - mean) * (x[j] - mean);
    // The variance divides by n, not n - 1. A row of equal values has variance 0, and it is eps
    // inside the root that then keeps the scale finite. With x = (1, 3) and eps near 0, the mean
    // is 2, the scale about 1 and the normalised values -1 and 1.
    const float scale = 1.0f / std::sqrt(squares / static_cast<float>(n) + eps);
    const __m256 scaleV = _mm256_set1_ps(scale);
    for (i = 0; i + 8 <= n; i += 8) {
        const __m256 normed = _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(x + i), meanV), scaleV);
        _mm256_storeu_ps(out + i, _mm256_fmadd_ps(normed, _mm256_loadu_ps(gamma + i), _mm256_loadu_ps(beta + i)));
    }
    for (; i < n; ++i)
        out[i] = (x[i] - mean) * scale * gamma[i] + beta[i];
}

__attribute__((target("avx2,fma"))) void swigluKernel(float* gate, const float* up, std::size_t n)
{
    const __m256 one = _mm256_set1_ps(1.0f);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 g = _mm256_loadu_ps(gate + i);
        // exp256 caps its argument at 88.3, so the denominator stays finite for very negative
        // gates and the product shrinks towards 0. A gate of 2 with up = 3 gives 2 * 0.881 * 3,
        // about 5.28.
        const __m256 sigmoid = _mm256_div_ps(one, _mm256_add_ps(one, exp256(_mm256_sub_ps(_mm256_setzero_ps(), g))));
        _mm256_storeu_ps(gate + i, _mm256_mul_ps(_mm256_mul_ps(g, sigmoid), _mm256_loadu_ps(up + i)));
    }
    for (; i < n; ++i)
        gate[i] = gate[i] / (1.0f + std::exp(-gate[i])) * up[i];
}

// The same steps as the scalar table lookup, so both give the same values.
__attribute__((target("avx2"))) std::size_t geluKernel(float* x, std::size_t n, const float* values, float limit,
                                                       float stepsPerUnit)
{
    const __m256 low = _mm256_set1_ps(-limit), high = _mm256_set1_ps(limit), steps = _mm256_set1_ps(stepsPerUnit);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 v = _mm256_loadu_ps(x + i);
        // False for NaN as well, which then gives 0 like the lanes below the table.
        const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(v, low, _CMP_GT_OQ), _mm256_cmp_ps(v, high, _CMP_LT_OQ));
        // A gather reads memory for all eight lanes, so lanes outside the table are set to
        // position 0 to keep their index within it. For v just below limit the addition can round
        // up to 2 * limit; the second gather then reads values[2 * limit * stepsPerUnit + 1], so
        // the table must extend that far.
        const __m256 position = _mm256_and_ps(_mm256_mul_ps(_mm256_add_ps(v, high), steps), inside);
        // Positions are not negative, so truncation rounds down. With limit 8 and 4 steps per
        // unit, 0.3 lies at 33.2: index 33, fraction 0.2, between the entries for 0.25 and 0.5.
        const __m256i index = _mm256_cvttps_epi32(position);
        const __m256 fraction = _mm256_sub_ps(position, _mm256_cvtepi32_ps(index));
        const __m256 a = _mm256_i32gather_ps(values, index, 4);
        const __m256 b = _mm256_i32gather_ps(values + 1, index, 4);
        const __m256 y = _mm256_and_ps(_mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), fraction)), inside);
        // At or above limit the input passes through unchanged; at or below -limit the mask has
        // already made y zero.
        _mm256_storeu_ps(x + i, _mm256_blendv_ps(y, v, _mm256_cmp_ps(v, high, _CMP_GE_OQ)));
    }
    // A multiple of 8; the caller has to finish the remaining n % 8 values.
    return i;
}

} // namespace

float Avx2::dot(WeightType type, const std::uint8_t* row, const float* x, std::size_t n)
{
    switch (type) {
    case WeightType::F32: return dotF32Avx2(reinterpret_cast<const float*>(row), x, n);
    case WeightType::F16: return dotF16Avx2(reinterpret_cast<const std::uint16_t*>(row), x, n);
    case WeightType::Q8_0: return dotQ8_0Avx2(row, x, n);
    default: {
        // The other types are expanded to floats first. The buffer belongs to the thread, so
        // concurrent calls do not share it, and it keeps its capacity between rows.
        thread_local std::vector<float> buffer;
        buffer.resize(n);
        Quantization::dequantize(type, row, buffer.data(), n);
        return dotF32Avx2(buffer.data(), x, n);
    }
    }
}

// The type is resolved once for the whole batch, and the row loop then runs inside the chosen
// kernel. For F32 and F16 nothing is written to out, so those rows must go through the float
// overload.
void Avx2::dot(WeightType type, const std::uint8_t* rows, std::size_t rowBytes, std::size_t count,
               const QuantizedRow& x, float* out)
{
    switch (type) {
    case WeightType::Q8_0: return dotRows<WeightType::Q8_0>(rows, rowBytes, count, x, out);
    case WeightType::Q4_0: return dotRows<WeightType::Q4_0>(rows, rowBytes, count, x, out);
    case WeightType::Q4_1: return dotRows<WeightType::Q4_1>(rows, rowBytes, count, x, out);
    case WeightType::Q5_0: return dotRows<WeightType::Q5_0>(rows, rowBytes, count, x, out);
    case WeightType::Q5_1: return dotRows<WeightType::Q5_1>(rows, rowBytes, count, x, out);
    case WeightType::F32:
    case WeightType::F16: break;
    }
}

// The length is in blocks of 32 floats: quants receives 32 entries per block, and scales, sums and
// quantSums one each.
void Avx2::quantizeRow(const float* x, std::size_t blocks, std::int8_t* quants, float* scales, float* sums,
                       std::int32_t* quantSums)
{
    for (std::size_t b = 0; b < blocks; ++b)
        quantizeBlock(x + b * QuantBlocks::weights, quants + b * QuantBlocks::weights, scales[b], sums[b],
                      quantSums[b]);
}

// This function and the wrappers below have no target attribute of their own; they pass their
// arguments unchecked to a kernel that has one.
void Avx2::softmax(float* x, std::size_t n)
{
    softmaxKernel(x, n);
}

void Avx2::layerNorm(const float* x, std::size_t n, const float* gamma, const float* beta, float eps, float* out)
{
    layerNormKernel(x, n, gamma, beta, eps, out);
}

std::size_t Avx2::geluFromTable(float* x, std::size_t n, const float* values, float limit, float stepsPerUnit)
{
    return geluKernel(x, n, values, limit, stepsPerUnit);
}

void Avx2::swiglu(float* gate, const float* up, std::size_t n)
{
    swigluKernel(gate, up, n);
}

} // namespace TensorKernels

#endif
