#include "TensorKernels/GroupQuantizedMatMulAvx512.h"

#if TENSORKERNELS_X86

#include "TensorKernels/AlignedAllocator.h"
#include "TensorKernels/Avx512Intrinsics.h"
#include "TensorKernels/GroupQuantizedBlock.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace TensorKernels {

namespace {

constexpr std::size_t groupSize = GroupQuantizedMatrix::groupSize;
constexpr std::size_t groupBytes = GroupQuantizedMatrix::groupBytes;
constexpr std::size_t lanes = InterleavedActivations::blockRows;
constexpr int tileRows = 6;
constexpr int tileBlocks = 2;
// Groups a pass of the tiles covers: the inputs' codes of a tile (2 x 16 inputs x 256
// bytes) and the block's weight codes stay in the first-level cache from tile to tile.
constexpr std::size_t groupsPerPass = 4;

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

// Weight rows as 8-bit codes in the order of the interleaved inputs (per group the low
// nibbles of its 32 bytes, then the high ones), with their scales and biases as floats.
struct UnpackedRows {
    std::vector<std::uint8_t> codes; // [rows x cols]
    std::vector<float> scales;       // [rows x groups]
    std::vector<float> biases;       // [rows x groups]
};

__attribute__((target("avx2"))) void unpack(const GroupQuantizedMatrix& w, std::size_t first, std::size_t count,
                                            UnpackedRows& rows)
{
    const std::size_t groups = w.groups();
    rows.codes.resize(count * w.cols);
    rows.scales.resize(count * groups);
    rows.biases.resize(count * groups);
    const __m256i lowNibbles = _mm256_set1_epi8(0x0f);
    for (std::size_t r = 0; r < count; ++r) {
        const std::uint8_t* packed = w.rowCodes(first + r);
        std::uint8_t* codes = rows.codes.data() + r * w.cols;
        for (std::size_t g = 0; g < groups; ++g) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(packed + g * groupBytes));
            auto* out = reinterpret_cast<__m256i*>(codes + g * groupSize);
            _mm256_storeu_si256(out, _mm256_and_si256(bytes, lowNibbles));
            _mm256_storeu_si256(out + 1, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), lowNibbles));
        }
        w.rowScales(first + r, rows.scales.data() + r * groups, rows.biases.data() + r * groups);
    }
}

// One tile: R unpacked weight rows times TB blocks of inputs over groups [firstGroup,
// endGroup), added to the sums in acc ([blocks][rows][16 lanes]).
struct Tile {
    const UnpackedRows& w;
    std::size_t row;
    const InterleavedActivations& a;
    std::size_t block;
    std::size_t firstGroup;
    std::size_t endGroup;
    float* acc;
    std::size_t accRows; // rows per block in acc
    bool fresh;          // the first pass: acc holds nothing yet
};

template <int R, int TB> __attribute__((target("avx512f,avx512bw,avx512vnni,fma"))) void tile(const Tile& t)
{
    const std::size_t cols = t.a.cols();
    const std::size_t groups = t.a.groups();
    __m512 sums[R][TB];
    for (int r = 0; r < R; ++r)
        for (int b = 0; b < TB; ++b)
            sums[r][b] =
                t.fresh ? _mm512_setzero_ps() : _mm512_load_ps(t.acc + ((t.block + b) * t.accRows + t.row + r) * lanes);
    const std::uint8_t* weights[R];
    const float* weightScales[R];
    const float* weightBiases[R];
    for (int r = 0; r < R; ++r) {
        weights[r] = t.w.codes.data() + (t.row + r) * cols;
        weightScales[r] = t.w.scales.data() + (t.row + r) * groups;
        weightBiases[r] = t.w.biases.data() + (t.row + r) * groups;
    }
    for (std::size_t g = t.firstGroup; g < t.endGroup; ++g) {
        __m512i dots[R][TB];
        for (int r = 0; r < R; ++r)
            for (int b = 0; b < TB; ++b)
                dots[r][b] = _mm512_setzero_si512();
        const std::int8_t* inputs[TB];
        for (int b = 0; b < TB; ++b)
            inputs[b] = t.a.codes(t.block + b) + g * groupSize * lanes;
            // Unrolled, the sums stay in their registers instead of moving round the loop.
#pragma GCC unroll 16
        for (std::size_t quad = 0; quad < groupSize / 4; ++quad) {
            __m512i x[TB];
            for (int b = 0; b < TB; ++b)
                x[b] = _mm512_load_si512(inputs[b] + quad * 4 * lanes);
            for (int r = 0; r < R; ++r) {
                std::int32_t four;
                std::memcpy(&four, weights[r] + g * groupSize + quad * 4, 4);
                const __m512i w = _mm512_set1_epi32(four);
                for (int b = 0; b < TB; ++b)
                    dots[r][b] = _mm512_dpbusd_epi32(dots[r][b], w, x[b]);
            }
        }
        for (int b = 0; b < TB; ++b) {
            const __m512 inputScales = _mm512_load_ps(t.a.scales(t.block + b) + g * lanes);
            const __m512 inputSums = _mm512_load_ps(t.a.sums(t.block + b) + g * lanes);
            for (int r = 0; r < R; ++r) {
                const __m512 scale = _mm512_mul_ps(inputScales, _mm512_set1_ps(weightScales[r][g]));
                sums[r][b] = _mm512_fmadd_ps(_mm512_cvtepi32_ps(dots[r][b]), scale, sums[r][b]);
                sums[r][b] = _mm512_fmadd_ps(inputSums, _mm512_set1_ps(weightBiases[r][g]), sums[r][b]);
            }
        }
    }
    for (int r = 0; r < R; ++r)
        for (int b = 0; b < TB; ++b)
            _mm512_store_ps(t.acc + ((t.block + b) * t.accRows + t.row + r) * lanes, sums[r][b]);
}

using TileKernel = void (*)(const Tile&);

template <std::size_t... I> constexpr std::array<TileKernel, sizeof...(I)> tileKernels(std::index_sequence<I...>)
{
    return {&tile<static_cast<int>(I) / tileBlocks + 1, static_cast<int>(I) % tileBlocks + 1>...};
}

// The kernel for a tile of `rows` rows (up to tileRows) and `blocks` blocks (up to tileBlocks).
TileKernel tileKernel(int rows, int blocks)
{
    static constexpr auto kernels = tileKernels(std::make_index_sequence<tileRows * tileBlocks>());
    return kernels[static_cast<std::size_t>((rows - 1) * tileBlocks + blocks - 1)];
}

// The first 64-byte aligned float of storage resized to n floats and the slack.
float* aligned(std::vector<float>& storage, std::size_t n)
{
    storage.resize(n + lanes);
    const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
    return reinterpret_cast<float*>((address + 63) / 64 * 64);
}

// Transposes 16 rows of 16 floats in place.
__attribute__((target("avx512f"))) void transpose(__m512 (&r)[16])
{
    __m512 t[16];
    for (int i = 0; i < 8; ++i) {
        t[2 * i] = _mm512_unpacklo_ps(r[2 * i], r[2 * i + 1]);
        t[2 * i + 1] = _mm512_unpackhi_ps(r[2 * i], r[2 * i + 1]);
    }
    // Per 128-bit lane L, u[4i + k] holds rows 4i..4i+3 of column 4L + k.
    __m512 u[16];
    for (int i = 0; i < 4; ++i) {
        const __m512d a = _mm512_castps_pd(t[4 * i]);
        const __m512d b = _mm512_castps_pd(t[4 * i + 1]);
        const __m512d c = _mm512_castps_pd(t[4 * i + 2]);
        const __m512d d = _mm512_castps_pd(t[4 * i + 3]);
        u[4 * i] = _mm512_castpd_ps(_mm512_unpacklo_pd(a, c));
        u[4 * i + 1] = _mm512_castpd_ps(_mm512_unpackhi_pd(a, c));
        u[4 * i + 2] = _mm512_castpd_ps(_mm512_unpacklo_pd(b, d));
        u[4 * i + 3] = _mm512_castpd_ps(_mm512_unpackhi_pd(b, d));
    }
    for (int k = 0; k < 4; ++k) {
        const __m512 even01 = _mm512_shuffle_f32x4(u[k], u[4 + k], 0x88);
        const __m512 odd01 = _mm512_shuffle_f32x4(u[k], u[4 + k], 0xdd);
        const __m512 even23 = _mm512_shuffle_f32x4(u[8 + k], u[12 + k], 0x88);
        const __m512 odd23 = _mm512_shuffle_f32x4(u[8 + k], u[12 + k], 0xdd);
        r[k] = _mm512_shuffle_f32x4(even01, even23, 0x88);
        r[4 + k] = _mm512_shuffle_f32x4(odd01, odd23, 0x88);
        r[8 + k] = _mm512_shuffle_f32x4(even01, even23, 0xdd);
        r[12 + k] = _mm512_shuffle_f32x4(odd01, odd23, 0xdd);
    }
}

// The sums in acc ([blocks][accRows][16 inputs], accRows a multiple of 16) to
// out[input * outStride + row] for the first `count` rows, 16 rows by 16 inputs at a time.
__attribute__((target("avx512f"))) void writeOut(const float* acc, std::size_t accRows, std::size_t count,
                                                 std::size_t inputs, float* out, std::size_t outStride)
{
    for (std::size_t t = 0; t < inputs; t += lanes) {
        const std::size_t n = std::min(lanes, inputs - t);
        for (std::size_t r = 0; r < count; r += lanes) {
            __m512 block[lanes];
            for (std::size_t i = 0; i < lanes; ++i)
                block[i] = _mm512_load_ps(acc + (t / lanes * accRows + r + i) * lanes);
            transpose(block);
            // Masked stores are far slower than whole ones: only the last rows take them.
            if (count - r >= lanes) {
                for (std::size_t i = 0; i < n; ++i)
                    _mm512_storeu_ps(out + (t + i) * outStride + r, block[i]);
                continue;
            }
            const auto rows = static_cast<__mmask16>((1u << (count - r)) - 1);
            for (std::size_t i = 0; i < n; ++i)
                _mm512_mask_storeu_ps(out + (t + i) * outStride + r, rows, block[i]);
        }
    }
}

} // namespace

void Avx512::groupQuantizedTiles(const GroupQuantizedMatrix& w, const InterleavedActivations& a, std::size_t first,
                                 std::size_t count, float* out, std::size_t outStride)
{
    thread_local UnpackedRows rows;
    thread_local std::vector<float> accStorage;
    unpack(w, first, count, rows);
    const std::size_t blocks = a.blocks();
    const std::size_t accRows = (count + lanes - 1) / lanes * lanes;
    float* acc = aligned(accStorage, blocks * accRows * lanes);
    for (std::size_t g = 0; g < w.groups(); g += groupsPerPass)
        for (std::size_t b = 0; b < blocks; b += tileBlocks)
            for (std::size_t r = 0; r < count; r += tileRows) {
                const Tile tile{rows, r, a, b, g, std::min(g + groupsPerPass, w.groups()), acc, accRows, g == 0};
                tileKernel(static_cast<int>(std::min<std::size_t>(tileRows, count - r)),
                           static_cast<int>(std::min<std::size_t>(tileBlocks, blocks - b)))(tile);
            }
    writeOut(acc, accRows, count, a.rows(), out, outStride);
}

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
