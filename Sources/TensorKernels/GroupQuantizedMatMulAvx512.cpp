#include "TensorKernels/GroupQuantizedMatMulAvx512.h"

#if TENSORKERNELS_X86

#include "TensorKernels/AlignedAllocator.h"
#include "TensorKernels/Avx512Intrinsics.h"
#include "TensorKernels/GroupQuantizedBlock.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace TensorKernels {

namespace {

constexpr std::size_t groupSize = GroupQuantizedMatrix::groupSize;
constexpr std::size_t groupBytes = GroupQuantizedMatrix::groupBytes;
// As far ahead as the AVX2 kernel reads: about four rows of a 2048-wide matrix.
constexpr std::size_t prefetchBytes = 4096;
constexpr std::size_t groupsPerRound = 16;

// Sixteen consecutive 16-bit scales or biases as floats.
template <GroupQuantizedMatrix::ScaleType type>
__attribute__((target("avx512f,avx512bw"))) inline __m512 sixteenScales(const std::uint8_t* p)
{
    const __m256i bits = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    if constexpr (type == GroupQuantizedMatrix::ScaleType::BF16)
        return _mm512_castsi512_ps(_mm512_slli_epi32(_mm512_cvtepu16_epi32(bits), 16));
    else
        return _mm512_cvtph_ps(bits);
}

// The input's codes with the halves of each pair of groups regrouped, [g even | g+1 even |
// g odd | g+1 odd], so they meet the low and the high nibbles of the pair's 64 weight bytes.
__attribute__((target("avx512f"))) void pairGroups(const std::int8_t* q, std::size_t pairs, std::int8_t* out)
{
    for (std::size_t p = 0; p < pairs; ++p) {
        const __m512i first = _mm512_loadu_si512(q + 2 * p * groupSize);
        const __m512i second = _mm512_loadu_si512(q + 2 * p * groupSize + groupSize);
        _mm512_store_si512(out + 2 * p * groupSize, _mm512_shuffle_i64x2(first, second, 0x44));
        _mm512_store_si512(out + 2 * p * groupSize + groupSize, _mm512_shuffle_i64x2(first, second, 0xee));
    }
}

// The dot products of one weight row with the paired input over the first `blocked` groups
// (a multiple of 16): each pair of groups leaves its two sums in the low and high eight
// lanes of one register, which meets the pair's two combined scales, spread over the same
// lanes from the 16 of a round by a permutation.
template <GroupQuantizedMatrix::ScaleType type>
__attribute__((target("avx512f,avx512bw,avx512vnni,fma"))) float
streamRow(const std::uint8_t* codes, const std::uint8_t* scales, const std::uint8_t* biases, const std::int8_t* paired,
          const float* inputScales, const float* inputSums, std::size_t blocked)
{
    const __m512i lowNibbles = _mm512_set1_epi8(0x0f);
    __m512 acc[2] = {_mm512_setzero_ps(), _mm512_setzero_ps()};
    __m512 offsets = _mm512_setzero_ps();
    for (std::size_t g = 0; g < blocked; g += groupsPerRound) {
        const __m512 combined = _mm512_mul_ps(sixteenScales<type>(scales + 2 * g), _mm512_loadu_ps(inputScales + g));
        offsets = _mm512_fmadd_ps(sixteenScales<type>(biases + 2 * g), _mm512_loadu_ps(inputSums + g), offsets);
        for (int k = 0; k < static_cast<int>(groupsPerRound / 2); ++k) {
            const std::uint8_t* pair = codes + (g + 2 * static_cast<std::size_t>(k)) * groupBytes;
            _mm_prefetch(reinterpret_cast<const char*>(pair + prefetchBytes), _MM_HINT_T0);
            const __m512i bytes = _mm512_loadu_si512(pair);
            const __m512i low = _mm512_and_si512(bytes, lowNibbles);
            const __m512i high = _mm512_and_si512(_mm512_srli_epi16(bytes, 4), lowNibbles);
            const std::int8_t* x = paired + (g + 2 * static_cast<std::size_t>(k)) * groupSize;
            __m512i dots = _mm512_dpbusd_epi32(_mm512_setzero_si512(), low, _mm512_load_si512(x));
            dots = _mm512_dpbusd_epi32(dots, high, _mm512_load_si512(x + groupSize));
            const __m512i lanes = _mm512_inserti64x4(_mm512_set1_epi32(2 * k), _mm256_set1_epi32(2 * k + 1), 1);
            acc[k & 1] = _mm512_fmadd_ps(_mm512_cvtepi32_ps(dots), _mm512_permutexvar_ps(lanes, combined), acc[k & 1]);
        }
    }
    return _mm512_reduce_add_ps(_mm512_add_ps(_mm512_add_ps(acc[0], acc[1]), offsets));
}

template <GroupQuantizedMatrix::ScaleType type>
void streamRows(const GroupQuantizedMatrix& w, const QuantizedActivations& a, std::size_t input, std::size_t first,
                std::size_t count, float* out)
{
    const std::size_t groups = w.groups();
    const std::size_t blocked = groups / groupsPerRound * groupsPerRound;
    thread_local AlignedVector<std::int8_t> paired;
    paired.resize(blocked * groupSize);
    const std::int8_t* q = a.codes(input);
    pairGroups(q, blocked / 2, paired.data());
    const float* inputScales = a.scales(input);
    const float* inputSums = a.sums(input);
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t row = first + k;
        const std::uint8_t* codes = w.rowCodes(row);
        float sum = streamRow<type>(codes, w.scales + 2 * row * groups, w.biases + 2 * row * groups, paired.data(),
                                    inputScales, inputSums, blocked);
        for (std::size_t g = blocked; g < groups; ++g)
            sum += static_cast<float>(groupCodeDot(codes + g * groupBytes, q + g * groupSize))
                       * (w.scale(row, g) * inputScales[g])
                   + w.bias(row, g) * inputSums[g];
        out[k] = sum;
    }
}

} // namespace

void Avx512::groupQuantizedRows(const GroupQuantizedMatrix& w, const QuantizedActivations& a, std::size_t input,
                                std::size_t first, std::size_t count, float* out)
{
    if (w.scaleType == GroupQuantizedMatrix::ScaleType::BF16)
        streamRows<GroupQuantizedMatrix::ScaleType::BF16>(w, a, input, first, count, out);
    else
        streamRows<GroupQuantizedMatrix::ScaleType::F16>(w, a, input, first, count, out);
}

} // namespace TensorKernels

#endif
