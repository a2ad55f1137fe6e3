/*
 * Computes products of input rows with weight rows in 512-bit vectors, for 8-bit codes and for
 * floats. A pack function copies weight rows into a PackedRows panel with 16 rows side by side, so
 * that one load yields the same columns of 16 rows. The product functions then cut panel, inputs
 * and columns into tiles and call a kernel compiled for each tile's size. The first pass over the
 * columns starts the sums from zero and later ones continue from acc, which holds the finished
 * products after the last pass.
 */
#include "TensorKernels/TiledProductAvx512.h"

#if TENSORKERNELS_X86

#include "TensorKernels/Avx512Intrinsics.h"
#include "TensorKernels/QuantBlocks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace TensorKernels {

namespace {

constexpr std::size_t lanes = 16;
// Two vectors by six inputs keep 12 integer and 12 float sums, 2 weight registers and 1 input: 27
// of the 32 registers of AVX-512. Float tiles need one sum per pair, so twelve inputs fill as
// many.
constexpr int tileVectors = 2;
constexpr int integerTileInputs = 6;
constexpr int floatTileInputs = 12;
// Values of a row a pass of the tiles covers: the panel's part (64 rows of 256 codes, or of
// 128 floats) and a tile's inputs stay in the first-level cache from tile to tile.
constexpr std::size_t integerPassValues = 256;
constexpr std::size_t floatPassValues = 128;

// n = 3 gives binary 111. From 16 on the constant is used: callers pass the number of rows left,
// and shifting a 32-bit value by 32 or more is undefined.
__attribute__((target("avx512f"))) inline __mmask16 firstLanes(std::size_t n)
{
    return static_cast<__mmask16>(n >= lanes ? 0xffffu : (1u << n) - 1);
}

// Every line of the rows of the next vector is fetched into the second-level cache while
// this one is laid out: the weights come from memory, 16 rows side by side, a pattern the
// hardware prefetchers follow poorly.
inline void prefetchRows(const std::uint8_t* rows, std::size_t rowBytes, std::size_t count)
{
    // The min ends the prefetch with the last row to be packed, when fewer than 16 remain.
    for (std::size_t at = 0; at < std::min(count, lanes) * rowBytes; at += CpuFeatures::cacheLineBytes)
        _mm_prefetch(reinterpret_cast<const char*>(rows + at), _MM_HINT_T1);
}

// The 32 bytes at `offset` in each of 16 rows (rowBytes apart; rows from n on read as
// zeros) as eight quads of the panel: quad q holds bytes 4q..4q+3 of every row side by side.
// The rows go into the halves of eight registers, whose 8 x 8 blocks of 32-bit words are
// then transposed in place.
__attribute__((target("avx512f"))) void transposeQuads(const std::uint8_t* rows, std::size_t rowBytes, std::size_t n,
                                                       std::size_t offset, __m512i (&quads)[8])
{
    __m256i r[lanes];
    for (std::size_t l = 0; l < lanes; ++l)
        r[l] = l < n ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows + l * rowBytes + offset))
                     : _mm256_setzero_si256();
    __m512i z[8], t[8], u[8];
    // Row l takes the low half and row l + 8 the high half, so the steps below transpose two 8 x 8
    // squares at once.
    for (std::size_t l = 0; l < 8; ++l)
        z[l] = _mm512_inserti64x4(_mm512_castsi256_si512(r[l]), r[l + 8], 1);
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm512_unpacklo_epi32(z[i], z[i + 1]);
        t[i + 1] = _mm512_unpackhi_epi32(z[i], z[i + 1]);
    }
    // In each 128-bit lane, u[c] holds word c of the lane's four words of rows 0..3 (lanes 0
    // and 1: words 0..3 and 4..7 of rows 0..3; lanes 2 and 3: of rows 8..11), u[4 + c] those
    // of rows 4..7 and 12..15.
    for (int h = 0; h < 8; h += 4) {
        u[h] = _mm512_unpacklo_epi64(t[h], t[h + 2]);
        u[h + 1] = _mm512_unpackhi_epi64(t[h], t[h + 2]);
        u[h + 2] = _mm512_unpacklo_epi64(t[h + 1], t[h + 3]);
        u[h + 3] = _mm512_unpackhi_epi64(t[h + 1], t[h + 3]);
    }
    // Indices 0..7 pick from u[c], 8..15 from u[4 + c]. `low` takes 128-bit lanes 0 and 2 of both,
    // interleaved, which puts word c of rows 0..3, 4..7, 8..11 and 12..15 in order; `high` does
    // the same with lanes 1 and 3 for word 4 + c.
    const __m512i low = _mm512_setr_epi64(0, 1, 8, 9, 4, 5, 12, 13);
    const __m512i high = _mm512_setr_epi64(2, 3, 10, 11, 6, 7, 14, 15);
    for (int c = 0; c < 4; ++c) {
        quads[c] = _mm512_permutex2var_epi64(u[c], low, u[4 + c]);
        quads[4 + c] = _mm512_permutex2var_epi64(u[c], high, u[4 + c]);
    }
}

// Splits the blocks of each row into separate arrays of scales, offsets and codes, with the 16
// rows interleaved. Codes become unsigned, as the dpbusd of the kernels demands, and the offsets
// make up for the shift.
__attribute__((target("avx512f,avx512bw"))) void packQ8_0Kernel(const WeightMatrix& w, std::size_t first,
                                                                std::size_t count, PackedRows& out)
{
    constexpr std::size_t quads = QuantBlocks::weights / 4;
    out.shapeFor(lanes, count, w.cols);
    out.groupSize = QuantBlocks::weights;
    const std::size_t blocks = out.groups(), rowBytes = w.rowBytes();
    out.codes.resize(out.paddedRows() * w.cols);
    out.scales.resize(out.vectors * blocks * lanes);
    out.offsets.resize(out.vectors * blocks * lanes);
    // Byte distances of the 16 rows from the first, for the gather. They are 32-bit integers, so
    // 15 * rowBytes has to fit in one.
    const __m512i offsets = _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                               _mm512_set1_epi32(static_cast<int>(rowBytes)));
    // Adds 128 to a signed code by flipping its top bit: 5 becomes 133 and -128 becomes 0.
    const __m512i flip = _mm512_set1_epi8(static_cast<char>(0x80));
    prefetchRows(w.row(first), rowBytes, count);
    for (std::size_t v = 0; v < out.vectors; ++v) {
        const std::size_t n = std::min(lanes, count - v * lanes);
        if (v + 1 < out.vectors)
            prefetchRows(w.row(first + (v + 1) * lanes), rowBytes, count - (v + 1) * lanes);
        const std::uint8_t* rows = w.row(first + v * lanes);
        for (std::size_t b = 0; b < blocks; ++b) {
            const std::size_t at = (v * blocks + b) * lanes;
            // Each row's block starts with its scale; the gather takes the block's first two
            // codes along.
            const __m512i scaleWords = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), firstLanes(n), offsets,
                                                                   rows + b * QuantBlocks::q8_0Bytes, 1);
            // Narrowing to 16 bits keeps the low half of each word, the scale, and drops the two
            // codes gathered with it. Lanes without a row were masked out of the gather, so their
            // scale is 0.
            const __m512 d = _mm512_cvtph_ps(_mm512_cvtepi32_epi16(scaleWords));
            _mm512_store_ps(out.scales.data() + at, d);
            _mm512_store_ps(out.offsets.data() + at, _mm512_mul_ps(d, _mm512_set1_ps(-128.0f)));
            __m512i codes[quads];
            transposeQuads(rows, rowBytes, n, b * QuantBlocks::q8_0Bytes + QuantBlocks::halfBytes, codes);
            auto* panel = reinterpret_cast<__m512i*>(out.codes.data() + at * QuantBlocks::weights);
            for (std::size_t q = 0; q < quads; ++q)
                _mm512_store_si512(panel + q, _mm512_xor_si512(codes[q], flip));
        }
    }
}

// Transposes 16 rows of 16 floats in place.
__attribute__((target("avx512f"))) void transpose(__m512 (&r)[16])
{
    __m512 t[16];
    // Pairs up rows: within each 128-bit lane, t[2i] and t[2i + 1] alternate values of rows 2i and
    // 2i + 1.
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
    // Whole 128-bit lanes are moved now. 0x88 picks lanes 0 and 2 of both operands, 0xdd lanes 1
    // and 3. So even01 holds columns k and 8 + k of rows 0..7 and odd01 columns 4 + k and 12 + k;
    // the second round parts the two columns and adds rows 8..15.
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

// Rows [0, n) of a vector of the float panel, `stride` apart, to its values [col][lane];
// the lanes from n on hold zeros.
__attribute__((target("avx512f"))) void packVector(const float* rows, std::size_t stride, std::size_t n,
                                                   std::size_t cols, float* values)
{
    std::size_t k = 0;
    // Whole 16 x 16 squares are transposed, the rest is copied value by value: 40 columns make two
    // squares and 8 single columns.
    for (; k + lanes <= cols; k += lanes) {
        __m512 block[lanes];
        for (std::size_t l = 0; l < lanes; ++l)
            block[l] = l < n ? _mm512_loadu_ps(rows + l * stride + k) : _mm512_setzero_ps();
        transpose(block);
        for (std::size_t j = 0; j < lanes; ++j)
            _mm512_store_ps(values + (k + j) * lanes, block[j]);
    }
    for (; k < cols; ++k)
        for (std::size_t l = 0; l < lanes; ++l)
            values[k * lanes + l] = l < n ? rows[l * stride + k] : 0.0f;
}

// The matrix rows already have the wanted columns side by side, so they are copied 16 floats at a
// time without a transposition.
__attribute__((target("avx512f"))) void packColumnsKernel(const float* matrix, std::size_t stride, std::size_t count,
                                                          std::size_t cols, PackedRows& out)
{
    out.shapeFor(lanes, count, cols);
    out.values.resize(out.paddedRows() * cols);
    for (std::size_t v = 0; v < out.vectors; ++v) {
        // Keeps the last vector from reading beyond the first count columns; the lanes left out
        // are zero.
        const __mmask16 mask = firstLanes(count - v * lanes);
        float* values = out.values.data() + v * cols * lanes;
        for (std::size_t j = 0; j < cols; ++j)
            _mm512_store_ps(values + j * lanes, _mm512_maskz_loadu_ps(mask, matrix + j * stride + v * lanes));
    }
}

// Turns 4-bit codes into bytes and interleaves the rows' group scales and biases. The biases take
// the place of the Q8_0 offsets, so integerTile handles both layouts with the same arithmetic.
__attribute__((target("avx512f,avx512bw"))) void packGroupedKernel(const GroupQuantizedMatrix& w, std::size_t first,
                                                                   std::size_t count, PackedRows& out)
{
    constexpr std::size_t quads = GroupQuantizedMatrix::groupBytes / 4;
    out.shapeFor(lanes, count, w.cols);
    out.groupSize = GroupQuantizedMatrix::groupSize;
    const std::size_t groups = out.groups(), rowBytes = w.cols / 2;
    out.codes.resize(out.paddedRows() * w.cols);
    out.scales.resize(out.vectors * groups * lanes);
    out.offsets.resize(out.vectors * groups * lanes);
    // Scratch for one vector's rows, reused by later calls on the same thread; only its first n
    // rows are current.
    thread_local AlignedVector<float> scales, biases;
    scales.resize(lanes * groups);
    biases.resize(lanes * groups);
    const __m512i lowNibbles = _mm512_set1_epi8(0x0f);
    prefetchRows(w.rowCodes(first), rowBytes, count);
    for (std::size_t v = 0; v < out.vectors; ++v) {
        const std::size_t n = std::min(lanes, count - v * lanes);
        if (v + 1 < out.vectors)
            prefetchRows(w.rowCodes(first + (v + 1) * lanes), rowBytes, count - (v + 1) * lanes);
        for (std::size_t l = 0; l < n; ++l)
            w.rowScales(first + v * lanes + l, scales.data() + l * groups, biases.data() + l * groups);
        // Transposes rows of group scales into [group][lane], the order in which integerTile loads
        // them.
        packVector(scales.data(), groups, n, groups, out.scales.data() + v * groups * lanes);
        packVector(biases.data(), groups, n, groups, out.offsets.data() + v * groups * lanes);
        const std::uint8_t* rows = w.rowCodes(first + v * lanes);
        for (std::size_t g = 0; g < groups; ++g) {
            __m512i bytes[quads];
            transposeQuads(rows, rowBytes, n, g * GroupQuantizedMatrix::groupBytes, bytes);
            // The low nibbles are the group's values at even positions, the high ones at odd.
            auto* panel = reinterpret_cast<__m512i*>(out.codes.data() + (v * groups + g) * 2 * quads * 4 * lanes);
            // 32 bytes of a row become 64 codes, even positions first and then the odd ones. The
            // input's codes must follow the same order, since the kernel matches them by place.
            for (std::size_t q = 0; q < quads; ++q) {
                _mm512_store_si512(panel + q, _mm512_and_si512(bytes[q], lowNibbles));
                // The 16-bit shift brings bits of the next byte into the upper nibble, so the mask
                // is needed here too: 0x3c yields 3.
                _mm512_store_si512(panel + quads + q, _mm512_and_si512(_mm512_srli_epi16(bytes[q], 4), lowNibbles));
            }
        }
    }
}

// One tile: vectors [vector, vector + RV) of the panel times inputs [input, input + P) over
// groups [firstGroup, endGroup), added to their sums in acc (rows accStride apart, the
// first at accRow) unless `fresh`, when acc holds nothing of them yet.
struct IntegerTile {
    const PackedRows& w;
    std::size_t vector;
    const QuantizedActivations& a;
    std::size_t input;
    std::size_t firstGroup;
    std::size_t endGroup;
    float* acc;
    // Row of acc for the tile's first input; it differs from `input` when the call does not start
    // at input 0.
    std::size_t accRow;
    bool fresh;
};

// Each group is summed in integers, then scaled and added to the float sums. G must match the
// panel's groupSize, because it sets where a group's codes begin in both panel and input.
template <int RV, int P, std::size_t G>
__attribute__((target("avx512f,avx512bw,avx512vnni,fma"))) void integerTile(const IntegerTile& t)
{
    constexpr std::size_t quads = G / 4;
    const std::size_t groups = t.w.groups();
    const std::size_t stride = t.w.paddedRows();
    __m512 sums[RV][P];
    for (int p = 0; p < P; ++p)
        for (int rv = 0; rv < RV; ++rv)
            sums[rv][p] = t.fresh ? _mm512_setzero_ps()
                                  : _mm512_load_ps(t.acc + (t.accRow + p) * stride + (t.vector + rv) * lanes);
    const std::int8_t* inputs[P];
    for (int p = 0; p < P; ++p)
        inputs[p] = t.a.codes(t.input + p);
    // The integer sums are cleared per group, since each group has its own scales.
    for (std::size_t g = t.firstGroup; g < t.endGroup; ++g) {
        __m512i dots[RV][P];
        for (int rv = 0; rv < RV; ++rv)
            for (int p = 0; p < P; ++p)
                dots[rv][p] = _mm512_setzero_si512();
        // A vector's groups follow one another, G * 16 bytes each: with G = 64, group 2 of vector
        // 0 starts at byte 2048.
        const std::uint8_t* codes[RV];
        for (int rv = 0; rv < RV; ++rv)
            codes[rv] = t.w.codes.data() + ((t.vector + rv) * groups + g) * G * lanes;
            // Unrolled, the sums stay in their registers instead of moving round the loop.
#pragma GCC unroll 16
        for (std::size_t q = 0; q < quads; ++q) {
            __m512i weights[RV];
            for (int rv = 0; rv < RV; ++rv)
                weights[rv] = _mm512_load_si512(codes[rv] + q * 4 * lanes);
            for (int p = 0; p < P; ++p) {
                // The input's next four codes go to every lane and meet four codes of each of the
                // 16 rows. memcpy allows them to lie at an unaligned address.
                std::int32_t four;
                std::memcpy(&four, inputs[p] + g * G + 4 * q, 4);
                const __m512i x = _mm512_set1_epi32(four);
                for (int rv = 0; rv < RV; ++rv)
                    dots[rv][p] = _mm512_dpbusd_epi32(dots[rv][p], weights[rv], x);
            }
        }
        for (int rv = 0; rv < RV; ++rv) {
            const std::size_t at = ((t.vector + rv) * groups + g) * lanes;
            const __m512 scales = _mm512_load_ps(t.w.scales.data() + at);
            // Both integer pack functions fill offsets, so they are added without a test for empty
            // ones.
            const __m512 offsets = _mm512_load_ps(t.w.offsets.data() + at);
            for (int p = 0; p < P; ++p) {
                // With weight = scale * code + offset, a group's product is scale * input scale *
                // dot + offset * sum of the scaled inputs. For scale 0.5, code 133 (5 before the
                // shift) and one input of code 4 at scale 0.25: 133 * 4 * 0.125 = 66.5, and -64 *
                // 1 leaves 2.5, which is 5 * 0.5 * 1.
                const __m512 scale = _mm512_mul_ps(scales, _mm512_set1_ps(t.a.scales(t.input + p)[g]));
                sums[rv][p] = _mm512_fmadd_ps(_mm512_cvtepi32_ps(dots[rv][p]), scale, sums[rv][p]);
                sums[rv][p] = _mm512_fmadd_ps(offsets, _mm512_set1_ps(t.a.sums(t.input + p)[g]), sums[rv][p]);
            }
        }
    }
    // Back to the places the sums were loaded from, for the next pass or as the result.
    for (int p = 0; p < P; ++p)
        for (int rv = 0; rv < RV; ++rv)
            _mm512_store_ps(t.acc + (t.accRow + p) * stride + (t.vector + rv) * lanes, sums[rv][p]);
}

using IntegerKernel = void (*)(const IntegerTile&);

template <std::size_t G, std::size_t... I>
constexpr std::array<IntegerKernel, sizeof...(I)> integerKernels(std::index_sequence<I...>)
{
    return {
        &integerTile<static_cast<int>(I) / integerTileInputs + 1, static_cast<int>(I) % integerTileInputs + 1, G>...};
}

// The kernel for `vectors` vectors (up to tileVectors) and `inputs` inputs (up to integerTileInputs).
IntegerKernel integerKernel(std::size_t groupSize, std::size_t vectors, std::size_t inputs)
{
    constexpr auto sequence = std::make_index_sequence<tileVectors * integerTileInputs>();
    static constexpr auto blocks = integerKernels<QuantBlocks::weights>(sequence);
    static constexpr auto groups = integerKernels<GroupQuantizedMatrix::groupSize>(sequence);
    // Counts start at 1: two vectors and four inputs give 6 + 3 = 9, the entry built as 9 / 6 + 1
    // = 2 by 9 % 6 + 1 = 4.
    const std::size_t at = (vectors - 1) * integerTileInputs + inputs - 1;
    return groupSize == QuantBlocks::weights ? blocks[at] : groups[at];
}

// One tile of floats: vectors [vector, vector + RV) of the panel times P input rows from x
// on (xStride apart) over columns [firstCol, endCol), added to their sums in acc (rows
// accStride apart, the tile's first at acc) unless `fresh`.
struct FloatTile {
    const PackedRows& w;
    std::size_t vector;
    // Already moved to the tile's first input row, as acc is to its first row of sums; firstCol is
    // still to be added.
    const float* x;
    std::size_t xStride;
    std::size_t firstCol;
    std::size_t endCol;
    float* acc;
    std::size_t accStride;
    bool fresh;
};

// Advances 16 * RV dot products for each of P inputs, column by column, with the sums held in
// registers throughout the pass.
template <int RV, int P> __attribute__((target("avx512f,fma"))) void floatTile(const FloatTile& t)
{
    __m512 sums[RV][P];
    for (int p = 0; p < P; ++p)
        for (int rv = 0; rv < RV; ++rv)
            sums[rv][p] =
                t.fresh ? _mm512_setzero_ps() : _mm512_load_ps(t.acc + p * t.accStride + (t.vector + rv) * lanes);
    const float* inputs[P];
    for (int p = 0; p < P; ++p)
        inputs[p] = t.x + p * t.xStride;
    // Vectors lie w.cols columns apart in the panel, however few columns the tile covers.
    const float* values[RV];
    for (int rv = 0; rv < RV; ++rv)
        values[rv] = t.w.values.data() + (t.vector + rv) * t.w.cols * lanes;
#pragma GCC unroll 4
    for (std::size_t k = t.firstCol; k < t.endCol; ++k) {
        __m512 weights[RV];
        for (int rv = 0; rv < RV; ++rv)
            weights[rv] = _mm512_load_ps(values[rv] + k * lanes);
        // One input value multiplies column k of 16 weight rows, so a register gathers 16 separate
        // dot products and needs no horizontal sum.
        for (int p = 0; p < P; ++p) {
            const __m512 x = _mm512_set1_ps(inputs[p][k]);
            for (int rv = 0; rv < RV; ++rv)
                sums[rv][p] = _mm512_fmadd_ps(weights[rv], x, sums[rv][p]);
        }
    }
    for (int p = 0; p < P; ++p)
        for (int rv = 0; rv < RV; ++rv)
            _mm512_store_ps(t.acc + p * t.accStride + (t.vector + rv) * lanes, sums[rv][p]);
}

using FloatKernel = void (*)(const FloatTile&);

template <std::size_t... I> constexpr std::array<FloatKernel, sizeof...(I)> floatKernels(std::index_sequence<I...>)
{
    return {&floatTile<static_cast<int>(I) / floatTileInputs + 1, static_cast<int>(I) % floatTileInputs + 1>...};
}

FloatKernel floatKernel(std::size_t vectors, std::size_t inputs)
{
    static constexpr auto kernels = floatKernels(std::make_index_sequence<tileVectors * floatTileInputs>());
    return kernels[(vectors - 1) * floatTileInputs + inputs - 1];
}

} // namespace

void Avx512::packQ8_0(const WeightMatrix& w, std::size_t first, std::size_t count, PackedRows& out)
{
    packQ8_0Kernel(w, first, count, out);
}

void Avx512::packGrouped(const GroupQuantizedMatrix& w, std::size_t first, std::size_t count, PackedRows& out)
{
    packGroupedKernel(w, first, count, out);
}

// Dequantises 16 rows at a time into a per-thread buffer and transposes them from there, so the
// buffer's size depends on the columns but not on count.
void Avx512::packFloat(const WeightMatrix& w, std::size_t first, std::size_t count, PackedRows& out)
{
    out.shapeFor(lanes, count, w.cols);
    out.values.resize(out.paddedRows() * w.cols);
    thread_local AlignedVector<float> rows;
    rows.resize(lanes * w.cols);
    for (std::size_t v = 0; v < out.vectors; ++v) {
        const std::size_t n = std::min(lanes, count - v * lanes);
        for (std::size_t l = 0; l < n; ++l)
            w.dequantizeRow(first + v * lanes + l, rows.data() + l * w.cols);
        packVector(rows.data(), w.cols, n, w.cols, out.values.data() + v * w.cols * lanes);
    }
}

// Rows may be part of a wider matrix: stride sets the distance between them, cols how much of each
// is taken.
void Avx512::packRows(const float* rows, std::size_t stride, std::size_t count, std::size_t cols, PackedRows& out)
{
    out.shapeFor(lanes, count, cols);
    out.values.resize(out.paddedRows() * cols);
    for (std::size_t v = 0; v < out.vectors; ++v)
        packVector(rows + v * lanes * stride, stride, std::min(lanes, count - v * lanes), cols,
                   out.values.data() + v * cols * lanes);
}

void Avx512::packColumns(const float* matrix, std::size_t stride, std::size_t count, std::size_t cols, PackedRows& out)
{
    packColumnsKernel(matrix, stride, count, cols, out);
}

// acc receives a row of w.paddedRows() floats per input, starting with firstInput, and must be
// 64-byte aligned.
void Avx512::integerProducts(const PackedRows& w, const QuantizedActivations& a, std::size_t firstInput,
                             std::size_t inputs, float* acc)
{
    const std::size_t groups = w.groups();
    // 8 blocks of 32 values or 4 groups of 64. The group size must not exceed 256, or the loop
    // would not advance.
    const std::size_t groupsPerPass = integerPassValues / w.groupSize;
    for (std::size_t g = 0; g < groups; g += groupsPerPass)
        for (std::size_t i = 0; i < inputs; i += integerTileInputs)
            for (std::size_t v = 0; v < w.vectors; v += tileVectors) {
                // The pass from g == 0 discards what acc held, so callers need not clear it; the
                // others rely on the sums of the pass before.
                const IntegerTile tile{w, v, a, firstInput + i, g, std::min(g + groupsPerPass, groups), acc, i, g == 0};
                // At the edges a smaller kernel is chosen, so 8 inputs run as 6 and 2 and no input
                // beyond the run is read.
                integerKernel(w.groupSize, std::min<std::size_t>(tileVectors, w.vectors - v),
                              std::min<std::size_t>(integerTileInputs, inputs - i))(tile);
            }
}

// Covers the first `vectors` vectors and `cols` columns of the panel, which may be less than all
// of it. Whole vectors are written, so accStride must leave room for vectors * 16 floats and keep
// the rows 64-byte aligned.
void Avx512::floatProducts(const PackedRows& w, std::size_t vectors, std::size_t cols, const float* x,
                           std::size_t xStride, std::size_t inputs, float* acc, std::size_t accStride)
{
    for (std::size_t k = 0; k < cols; k += floatPassValues)
        for (std::size_t i = 0; i < inputs; i += floatTileInputs)
            for (std::size_t v = 0; v < vectors; v += tileVectors) {
                // 300 columns are taken as [0, 128), [128, 256) and [256, 300), and the tile at k
                // == 0 starts from zero. With no columns, acc stays unwritten.
                const FloatTile tile{w,
                                     v,
                                     x + i * xStride,
                                     xStride,
                                     k,
                                     std::min(k + floatPassValues, cols),
                                     acc + i * accStride,
                                     accStride,
                                     k == 0};
                floatKernel(std::min<std::size_t>(tileVectors, vectors - v),
                            std::min<std::size_t>(floatTileInputs, inputs - i))(tile);
            }
}

} // namespace TensorKernels

#endif
