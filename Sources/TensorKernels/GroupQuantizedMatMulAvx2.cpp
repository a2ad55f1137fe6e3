/*
 * Computes products of 4-bit weight rows with int8 inputs on 256-bit registers, and makes those
 * int8 inputs from floats. quantizeGroups stores each group's even positions before its odd ones,
 * so the dot products can pair them with the low and high nibbles of the weight bytes without
 * shuffling. From there one path streams many weight rows past one input, reading scales in their
 * stored 16-bit form, and the other takes one weight row through up to four inputs with scales
 * already converted to floats. Both handle four groups at a time and finish the remaining groups
 * singly.
 */
#include "TensorKernels/GroupQuantizedMatMulAvx2.h"

#if TENSORKERNELS_X86

#include <immintrin.h>

namespace TensorKernels {

namespace {

constexpr std::size_t groupSize = GroupQuantizedMatrix::groupSize;
constexpr std::size_t groupBytes = GroupQuantizedMatrix::groupBytes;
// About four rows of a 2048-wide matrix ahead: far enough to hide the memory's latency.
constexpr std::size_t prefetchBytes = 4096;

// Folds eight lanes to four, two and then one by adding the upper half to the lower each time.
__attribute__((target("avx2,fma"))) inline float horizontalSum(__m256 v)
{
    __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    s = _mm_add_ss(s, _mm_movehdup_ps(s));
    return _mm_cvtss_f32(s);
}

// Eight groups per step, then the rest one by one. The additions happen in another order than in a
// plain loop, so the last bits of the result may differ from it.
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

// The integer dot product of one group as eight int32 lanes that sum to it.
__attribute__((target("avx2"))) inline __m256i groupDot(const std::uint8_t* codes, const std::int8_t* q)
{
    const __m256i lowNibbles = _mm256_set1_epi8(0x0f);
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes));
    const __m256i low = _mm256_and_si256(bytes, lowNibbles);
    // There is no 8-bit shift, so 16-bit words are shifted and the mask removes what came in from
    // the neighbouring byte: the word 0x5ca3 becomes 0x05ca, then 0x050a, the two high nibbles.
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), lowNibbles);
    const __m256i even = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    const __m256i odd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + groupBytes));
    // maddubs takes its first operand as unsigned, which suits nibbles of 0 to 15. With codes
    // within 127 either way, a pair reaches at most 2 * 15 * 127 = 3810 and the sum of two 7620,
    // so 16 bits neither saturate nor wrap.
    const __m256i pairs = _mm256_add_epi16(_mm256_maddubs_epi16(low, even), _mm256_maddubs_epi16(high, odd));
    // Multiplying by ones serves only to add neighbouring 16-bit sums into 32-bit lanes.
    return _mm256_madd_epi16(pairs, _mm256_set1_epi16(1));
}

// Four consecutive 16-bit scales or biases as floats.
template <GroupQuantizedMatrix::ScaleType type>
__attribute__((target("avx2,f16c"))) inline __m128 fourScales(const std::uint8_t* p)
{
    // Reads exactly eight bytes, at any alignment, so the last four values of an array can be
    // loaded without running past its end.
    const __m128i bits = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    if constexpr (type == GroupQuantizedMatrix::ScaleType::BF16)
        return _mm_castsi128_ps(_mm_slli_epi32(_mm_cvtepu16_epi32(bits), 16));
    else
        return _mm_cvtph_ps(bits);
}

// Four groups at a time: two rounds of horizontal adds leave in each 128-bit half the four
// groups' partial sums side by side, so a single conversion and multiply-add with their
// four scales (repeated in both halves) replaces one per group, and no chain of
// multiply-adds waits on the one before it within the row.
template <GroupQuantizedMatrix::ScaleType type>
__attribute__((target("avx2,fma,f16c"))) void streamRows(const GroupQuantizedMatrix& w, const QuantizedActivations& a,
                                                         std::size_t input, std::size_t first, std::size_t count,
                                                         float* out)
{
    const std::size_t groups = w.groups();
    // The largest multiple of four within groups: with 34 groups the main loop takes 32 and the
    // tail takes 2.
    const std::size_t blocked = groups / 4 * 4;
    const std::int8_t* q = a.codes(input);
    const float* inputScales = a.scales(input);
    const float* inputSums = a.sums(input);
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t row = first + k;
        const std::uint8_t* codes = w.rowCodes(row);
        // Scales and biases are two bytes each, with one per group and the rows stored one after
        // another.
        const std::uint8_t* scales = w.scales + 2 * row * groups;
        const std::uint8_t* biases = w.biases + 2 * row * groups;
        __m256 acc = _mm256_setzero_ps();
        __m128 offsets = _mm_setzero_ps();
        std::size_t g = 0;
        for (; g < blocked; g += 4) {
            const std::uint8_t* block = codes + g * groupBytes;
            // Four groups span 128 bytes, hence two prefetches 64 bytes apart. Near the end of the
            // matrix they point past it, which is harmless because a prefetch does not fault.
            _mm_prefetch(reinterpret_cast<const char*>(block + prefetchBytes), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(block + prefetchBytes + 2 * groupBytes), _MM_HINT_T0);
            const __m256i dots01 = _mm256_hadd_epi32(groupDot(block, q + g * groupSize),
                                                     groupDot(block + groupBytes, q + (g + 1) * groupSize));
            const __m256i dots23 = _mm256_hadd_epi32(groupDot(block + 2 * groupBytes, q + (g + 2) * groupSize),
                                                     groupDot(block + 3 * groupBytes, q + (g + 3) * groupSize));
            // The combined scale is repeated in both halves below because each group's dot product
            // is still split in two, one part per half, and both parts need the same factor.
            const __m128 combined = _mm_mul_ps(fourScales<type>(scales + 2 * g), _mm_loadu_ps(inputScales + g));
            acc = _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_hadd_epi32(dots01, dots23)),
                                  _mm256_set_m128(combined, combined), acc);
            // Bias terms are whole already, one lane per group, so they gather in a separate
            // four-lane register instead of being repeated like the scales.
            offsets = _mm_fmadd_ps(fourScales<type>(biases + 2 * g), _mm_loadu_ps(inputSums + g), offsets);
        }
        // The offsets go into the lower half only, with zeros above, so the fold counts them once.
        float sum = horizontalSum(_mm256_add_ps(acc, _mm256_set_m128(_mm_setzero_ps(), offsets)));
        for (; g < groups; ++g) {
            const __m256 dot = _mm256_cvtepi32_ps(groupDot(codes + g * groupBytes, q + g * groupSize));
            sum += horizontalSum(dot) * (w.scale(row, g) * inputScales[g]) + w.bias(row, g) * inputSums[g];
        }
        out[k] = sum;
    }
}

// One weight row times T inputs, four groups at a time: the row's four groups are unpacked
// once into eight registers and meet each input's codes, whose four group sums are then
// gathered side by side as in streamRows.
template <int T> __attribute__((target("avx2,fma"))) void tileAvx2(const GroupQuantizedBlock& b)
{
    const std::size_t groups = b.w.groups();
    const std::size_t blocked = groups / 4 * 4;
    const std::uint8_t* codes = b.w.rowCodes(b.row);
    const __m256i lowNibbles = _mm256_set1_epi8(0x0f);
    const __m256i ones = _mm256_set1_epi16(1);
    // One accumulator per input, so the chains of multiply-adds for different inputs do not wait
    // on each other.
    __m256 acc[T];
    for (int t = 0; t < T; ++t)
        acc[t] = _mm256_setzero_ps();
    std::size_t g = 0;
    for (; g < blocked; g += 4) {
        __m256i low[4];
        __m256i high[4];
        for (int k = 0; k < 4; ++k) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes + (g + k) * groupBytes));
            low[k] = _mm256_and_si256(bytes, lowNibbles);
            high[k] = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), lowNibbles);
        }
        const __m128 rowScales = _mm_loadu_ps(b.scales + g);
        for (int t = 0; t < T; ++t) {
            const std::int8_t* q = b.a.codes(b.input + t) + g * groupSize;
            __m256i dots[4];
            for (int k = 0; k < 4; ++k) {
                const auto* even = reinterpret_cast<const __m256i*>(q + k * groupSize);
                // The second load is 32 bytes further on, where the group's odd positions begin,
                // to meet the high nibbles.
                const __m256i pairs = _mm256_add_epi16(_mm256_maddubs_epi16(low[k], _mm256_loadu_si256(even)),
                                                       _mm256_maddubs_epi16(high[k], _mm256_loadu_si256(even + 1)));
                dots[k] = _mm256_madd_epi16(pairs, ones);
            }
            const __m256i sums =
                _mm256_hadd_epi32(_mm256_hadd_epi32(dots[0], dots[1]), _mm256_hadd_epi32(dots[2], dots[3]));
            const __m128 combined = _mm_mul_ps(rowScales, _mm_loadu_ps(b.a.scales(b.input + t) + g));
            acc[t] = _mm256_fmadd_ps(_mm256_cvtepi32_ps(sums), _mm256_set_m128(combined, combined), acc[t]);
        }
    }
    for (int t = 0; t < T; ++t) {
        const std::int8_t* q = b.a.codes(b.input + t);
        const float* inputScales = b.a.scales(b.input + t);
        // Covers the biases of all groups, including those left over from the blocks of four, so
        // the loop below adds only their dot products.
        float sum = horizontalSum(acc[t]) + biasTermAvx2(b.biases, b.a.sums(b.input + t), groups);
        // Starts from a copy of g, because every input has to go through the same leftover groups.
        for (std::size_t rest = g; rest < groups; ++rest) {
            const __m256 dot = _mm256_cvtepi32_ps(groupDot(codes + rest * groupBytes, q + rest * groupSize));
            sum += horizontalSum(dot) * (b.scales[rest] * inputScales[rest]);
        }
        b.out[t * b.outStride] = sum;
    }
}

// The quantisation of QuantizedActivations, eight lanes at a time; the same codes as the
// portable loop (round to nearest even, NaN to -127, clamped), so both agree exactly.
__attribute__((target("avx2,fma"))) void quantizeGroup(const float* x, std::int8_t* q, float& scale, float& sum)
{
    // Clears the sign bit, which gives the absolute value.
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    __m256 v[8];
    __m256 largest = _mm256_setzero_ps();
    for (int k = 0; k < 8; ++k) {
        v[k] = _mm256_loadu_ps(x + 8 * k);
        // max_ps returns its second operand when the first is NaN: a NaN input is skipped.
        largest = _mm256_max_ps(_mm256_and_ps(v[k], magnitude), largest);
    }
    __m128 m = _mm_max_ps(_mm256_castps256_ps128(largest), _mm256_extractf128_ps(largest, 1));
    m = _mm_max_ps(m, _mm_movehl_ps(m, m));
    m = _mm_max_ss(m, _mm_movehdup_ps(m));
    // Maps the largest magnitude to 127: with a peak of 2.54 the scale is 0.02 and an input of
    // -1.0 becomes -50.
    scale = _mm_cvtss_f32(m) / 127.0f;
    // A group of zeros has scale 0; the inverse is then set to 0 instead of dividing by it, and
    // the codes come out as 0.
    const __m256 inverse = _mm256_set1_ps(scale > 0.0f ? 1.0f / scale : 0.0f);
    const __m256i lowest = _mm256_set1_epi32(-127);
    const __m256i highest = _mm256_set1_epi32(127);
    // Even positions first, then odd ones; each shuffle takes them from 16 values and the
    // permutation puts its 64-bit pieces back in order.
    __m256i codes[8];
    __m256i total = _mm256_setzero_si256();
    for (int k = 0; k < 4; ++k) {
        // With v[0] and v[1] holding positions 0 to 15, the shuffle gives 0 2 8 10 4 6 12 14, and
        // the permutation swaps the middle pairs to give 0 2 4 6 8 10 12 14.
        const __m256 even = _mm256_shuffle_ps(v[2 * k], v[2 * k + 1], 0x88);
        const __m256 odd = _mm256_shuffle_ps(v[2 * k], v[2 * k + 1], 0xdd);
        const __m256 parts[2] = {even, odd};
        for (int p = 0; p < 2; ++p) {
            const __m256 ordered = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(parts[p]), 0xd8));
            const __m256i rounded = _mm256_cvtps_epi32(_mm256_mul_ps(ordered, inverse));
            // The conversion turns NaN into the lowest int32, which the clamp raises to -127.
            // Keeping -128 out makes the range symmetric.
            codes[4 * p + k] = _mm256_min_epi32(_mm256_max_epi32(rounded, lowest), highest);
            total = _mm256_add_epi32(total, codes[4 * p + k]);
        }
    }
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (int p = 0; p < 2; ++p) {
        const __m256i* c = codes + 4 * p;
        // Codes already fit in 8 bits, so the saturating packs change no value. They work within
        // 128-bit halves, though, leaving the lower four codes of c[0] to c[3] first and the upper
        // four after; the final permutation interleaves these 4-byte pieces back into order.
        const __m256i packed = _mm256_packs_epi16(_mm256_packs_epi32(c[0], c[1]), _mm256_packs_epi32(c[2], c[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(q + groupBytes * p), _mm256_permutevar8x32_epi32(packed, order));
    }
    // Folds eight lanes into one. The total is at most 64 * 127 = 8128 in magnitude, which a float
    // holds exactly.
    const __m128i pairs = _mm_add_epi32(_mm256_castsi256_si128(total), _mm256_extracti128_si256(total, 1));
    const __m128i quads = _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, 0x4e));
    const int codeSum = _mm_cvtsi128_si32(_mm_add_epi32(quads, _mm_shuffle_epi32(quads, 0xb1)));
    // Summed from the codes rather than from x, so the bias term uses the same rounded inputs as
    // the dot products.
    sum = scale * static_cast<float>(codeSum);
}

} // namespace

GroupQuantizedKernel Avx2::groupQuantizedKernel(int inputs)
{
    // Indexed by inputs - 1, so inputs must be 1 to 4.
    static constexpr GroupQuantizedKernel kernels[4] = {&tileAvx2<1>, &tileAvx2<2>, &tileAvx2<3>, &tileAvx2<4>};
    return kernels[inputs - 1];
}

void Avx2::groupQuantizedRows(const GroupQuantizedMatrix& w, const QuantizedActivations& a, std::size_t input,
                              std::size_t first, std::size_t count, float* out)
{
    // Choosing the scale format once per call keeps the test out of the loop over groups; whatever
    // is not BF16 is read as F16.
    if (w.scaleType == GroupQuantizedMatrix::ScaleType::BF16)
        streamRows<GroupQuantizedMatrix::ScaleType::BF16>(w, a, input, first, count, out);
    else
        streamRows<GroupQuantizedMatrix::ScaleType::F16>(w, a, input, first, count, out);
}

// Reads groups * 64 floats and writes as many codes, with one scale and one sum per group. Groups
// are independent, so one with a large peak does not coarsen the others.
void Avx2::quantizeGroups(const float* x, std::size_t groups, std::int8_t* codes, float* scales, float* sums)
{
    for (std::size_t g = 0; g < groups; ++g)
        quantizeGroup(x + g * groupSize, codes + g * groupSize, scales[g], sums[g]);
}

} // namespace TensorKernels

#endif
