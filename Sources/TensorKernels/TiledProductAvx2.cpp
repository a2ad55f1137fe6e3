/*
 * Multiplies quantised or float inputs by weight rows with 256-bit instructions, in two stages. A
 * pack function first rearranges the weights into a PackedRows panel, 8 rows side by side, so that
 * one register holds the same columns of 8 rows. A product function then runs small tiles over
 * that panel, keeping partial sums in acc between its passes over the columns. For Q8_0 weights
 * both stages must come from the same namespace, since AVX2 reads the codes as signed and AVX-VNNI
 * as unsigned.
 */
#include "TensorKernels/TiledProductAvx2.h"

#if TENSORKERNELS_X86

#include "TensorKernels/QuantBlocks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <immintrin.h>
#include <utility>
#include <vector>

namespace TensorKernels {

namespace {

constexpr std::size_t lanes = 8;
// The group size must divide this: 256 / 32 gives 8 Q8_0 blocks a pass, 256 / 64 gives 4 groups. A
// larger group size would make the step of the pass loop zero.
constexpr std::size_t integerPassValues = 256;
constexpr std::size_t floatPassValues = 128;

// Transposes 8 rows of 8 floats in place. The unpacks and shuffles work within 128-bit halves, so
// the first two stages build columns of four rows and the last one joins them.
__attribute__((target("avx2"))) void transpose(__m256 (&r)[8])
{
    __m256 t[8], u[8];
    for (int i = 0; i < 4; ++i) {
        t[2 * i] = _mm256_unpacklo_ps(r[2 * i], r[2 * i + 1]);
        t[2 * i + 1] = _mm256_unpackhi_ps(r[2 * i], r[2 * i + 1]);
    }
    // Afterwards u[k] holds rows 0..3 of column k in its low half and of column 4 + k in its high
    // half; u[4 + k] holds the same columns of rows 4..7.
    for (int i = 0; i < 2; ++i) {
        u[4 * i] = _mm256_shuffle_ps(t[4 * i], t[4 * i + 2], 0x44);
        u[4 * i + 1] = _mm256_shuffle_ps(t[4 * i], t[4 * i + 2], 0xee);
        u[4 * i + 2] = _mm256_shuffle_ps(t[4 * i + 1], t[4 * i + 3], 0x44);
        u[4 * i + 3] = _mm256_shuffle_ps(t[4 * i + 1], t[4 * i + 3], 0xee);
    }
    // 0x20 joins the two low halves into column k, 0x31 the two high halves into column 4 + k.
    for (int k = 0; k < 4; ++k) {
        r[k] = _mm256_permute2f128_ps(u[k], u[4 + k], 0x20);
        r[4 + k] = _mm256_permute2f128_ps(u[k], u[4 + k], 0x31);
    }
}

// Every line of the rows of the next vector is fetched into the second-level cache while
// this one is laid out: the weights come from memory, 8 rows side by side, a pattern the
// hardware prefetchers follow poorly.
inline void prefetchRows(const std::uint8_t* rows, std::size_t rowBytes, std::size_t count)
{
    for (std::size_t at = 0; at < std::min(count, lanes) * rowBytes; at += CpuFeatures::cacheLineBytes)
        _mm_prefetch(reinterpret_cast<const char*>(rows + at), _MM_HINT_T1);
}

// The 32 bytes at `offset` in each of 8 rows (rowBytes apart; rows from n on read as
// zeros) as eight quads of the panel: quad q holds bytes 4q..4q+3 of every row side by
// side, the transpose of the rows' 8 x 8 block of 32-bit words.
__attribute__((target("avx2"))) void transposeQuads(const std::uint8_t* rows, std::size_t rowBytes, std::size_t n,
                                                    std::size_t offset, __m256i (&quads)[8])
{
    __m256 block[lanes];
    // Rows from n on are not read, as they may lie past the end of the weights. Floats are mere
    // carriers here: loads and shuffles leave the bits unchanged.
    for (std::size_t l = 0; l < lanes; ++l)
        block[l] =
            l < n ? _mm256_loadu_ps(reinterpret_cast<const float*>(rows + l * rowBytes + offset)) : _mm256_setzero_ps();
    transpose(block);
    for (std::size_t q = 0; q < lanes; ++q)
        quads[q] = _mm256_castps_si256(block[q]);
}

// The binary16 scale at the start of each of 8 blocks (rowBytes apart, rows from n on
// zeros) as floats.
__attribute__((target("avx2,f16c"))) inline __m256 blockScales(const std::uint8_t* rows, std::size_t rowBytes,
                                                               std::size_t n)
{
    // Zeroed first, so that lanes without a row get a scale of 0, which cancels whatever codes the
    // panel holds there.
    std::uint16_t halves[lanes] = {};
    for (std::size_t l = 0; l < n; ++l)
        std::memcpy(halves + l, rows + l * rowBytes, QuantBlocks::halfBytes);
    return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(halves)));
}

// Offset codes (unsigned, with offsets of -128 times the scale) for the 8-bit products of
// AVX-VNNI; signed codes without offsets for AVX2's.
template <bool unsignedCodes>
__attribute__((target("avx2,f16c"))) void packQ8_0Kernel(const WeightMatrix& w, std::size_t first, std::size_t count,
                                                         PackedRows& out)
{
    constexpr std::size_t quads = QuantBlocks::weights / 4;
    out.shapeFor(lanes, count, w.cols);
    // Set before groups() is asked for the block count; integerProducts later chooses its kernel
    // by this value.
    out.groupSize = QuantBlocks::weights;
    const std::size_t blocks = out.groups(), rowBytes = w.rowBytes();
    out.codes.resize(out.paddedRows() * w.cols);
    out.scales.resize(out.vectors * blocks * lanes);
    // addGroup takes empty offsets to mean that no correction is due, so the signed layout has to
    // clear what an earlier pack may have left in out.
    if (unsignedCodes)
        out.offsets.resize(out.vectors * blocks * lanes);
    else
        out.offsets.clear();
    // Flipping the top bit adds 128 to a signed code: -3 (0xfd) becomes 125 (0x7d). The offsets
    // take the 128 back in the products. A flip of 0 keeps the codes signed.
    const __m256i flip = _mm256_set1_epi8(static_cast<char>(unsignedCodes ? 0x80 : 0));
    prefetchRows(w.row(first), rowBytes, count);
    for (std::size_t v = 0; v < out.vectors; ++v) {
        const std::size_t n = std::min(lanes, count - v * lanes);
        if (v + 1 < out.vectors)
            prefetchRows(w.row(first + (v + 1) * lanes), rowBytes, count - (v + 1) * lanes);
        const std::uint8_t* rows = w.row(first + v * lanes);
        for (std::size_t b = 0; b < blocks; ++b) {
            // Index of the block's 8 scales; times the codes of a block it is also where its codes
            // start. With 4 blocks a row, vector 1 and block 2 give (4 + 2) * 8 = 48.
            const std::size_t at = (v * blocks + b) * lanes;
            const __m256 d = blockScales(rows + b * QuantBlocks::q8_0Bytes, rowBytes, n);
            _mm256_store_ps(out.scales.data() + at, d);
            if (unsignedCodes)
                _mm256_store_ps(out.offsets.data() + at, _mm256_mul_ps(d, _mm256_set1_ps(-128.0f)));
            __m256i codes[quads];
            transposeQuads(rows, rowBytes, n, b * QuantBlocks::q8_0Bytes + QuantBlocks::halfBytes, codes);
            auto* panel = reinterpret_cast<__m256i*>(out.codes.data() + at * QuantBlocks::weights);
            // In lanes without a row the flip turns zero codes into 128, which adds nothing to the
            // sums because scale and offset are 0 there.
            for (std::size_t q = 0; q < quads; ++q)
                _mm256_store_si256(panel + q, _mm256_xor_si256(codes[q], flip));
        }
    }
}

// The mask of the first n lanes, for masked loads.
__attribute__((target("avx2"))) inline __m256i firstLanes(std::size_t n)
{
    // Lane i is set when n > i, so n = 3 selects the first three. Callers pass the number of rows
    // left, which may exceed 8, hence the clamp before narrowing to int.
    const __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(std::min(n, lanes))), index);
}

// Rows [0, n) of a vector of the float panel, `stride` apart, to its values [col][lane];
// the lanes from n on hold zeros.
__attribute__((target("avx2"))) void packVector(const float* rows, std::size_t stride, std::size_t n, std::size_t cols,
                                                float* values)
{
    std::size_t k = 0;
    for (; k + lanes <= cols; k += lanes) {
        __m256 block[lanes];
        for (std::size_t l = 0; l < lanes; ++l)
            block[l] = l < n ? _mm256_loadu_ps(rows + l * stride + k) : _mm256_setzero_ps();
        // Now block[j] holds column k + j of the 8 rows, the order of the panel. The stores below
        // need values to be 32-byte aligned.
        transpose(block);
        for (std::size_t j = 0; j < lanes; ++j)
            _mm256_store_ps(values + (k + j) * lanes, block[j]);
    }
    for (; k < cols; ++k)
        for (std::size_t l = 0; l < lanes; ++l)
            values[k * lanes + l] = l < n ? rows[l * stride + k] : 0.0f;
}

// A matrix row already holds the wanted columns side by side, so 8 floats of it make a finished
// line of the panel and nothing needs transposing.
__attribute__((target("avx2"))) void packColumnsKernel(const float* matrix, std::size_t stride, std::size_t count,
                                                       std::size_t cols, PackedRows& out)
{
    out.shapeFor(lanes, count, cols);
    out.values.resize(out.paddedRows() * cols);
    for (std::size_t v = 0; v < out.vectors; ++v) {
        // In the last vector the masked-out lanes are not read and load as zero, so the load stays
        // within the first count columns.
        const __m256i mask = firstLanes(count - v * lanes);
        float* values = out.values.data() + v * cols * lanes;
        for (std::size_t j = 0; j < cols; ++j)
            _mm256_store_ps(values + j * lanes, _mm256_maskload_ps(matrix + j * stride + v * lanes, mask));
    }
}

// Spreads 4-bit codes to a byte each and lays out a scale and a bias per group and row. The biases
// go to offsets, which addGroup multiplies by the input's group sums.
__attribute__((target("avx2"))) void packGroupedKernel(const GroupQuantizedMatrix& w, std::size_t first,
                                                       std::size_t count, PackedRows& out)
{
    constexpr std::size_t quads = GroupQuantizedMatrix::groupBytes / 4;
    out.shapeFor(lanes, count, w.cols);
    out.groupSize = GroupQuantizedMatrix::groupSize;
    const std::size_t groups = out.groups(), rowBytes = w.cols / 2;
    out.codes.resize(out.paddedRows() * w.cols);
    out.scales.resize(out.vectors * groups * lanes);
    out.offsets.resize(out.vectors * groups * lanes);
    // Kept per thread so that later calls reuse the memory. Rows from n on may hold values of an
    // earlier vector; packVector writes zeros for them without reading them.
    thread_local AlignedVector<float> scales, biases;
    scales.resize(lanes * groups);
    biases.resize(lanes * groups);
    const __m256i lowNibbles = _mm256_set1_epi8(0x0f);
    prefetchRows(w.rowCodes(first), rowBytes, count);
    for (std::size_t v = 0; v < out.vectors; ++v) {
        const std::size_t n = std::min(lanes, count - v * lanes);
        if (v + 1 < out.vectors)
            prefetchRows(w.rowCodes(first + (v + 1) * lanes), rowBytes, count - (v + 1) * lanes);
        for (std::size_t l = 0; l < n; ++l)
            w.rowScales(first + v * lanes + l, scales.data() + l * groups, biases.data() + l * groups);
        // The scales form a matrix of n rows by `groups` columns; transposing it yields the
        // [group][lane] order that addGroup reads.
        packVector(scales.data(), groups, n, groups, out.scales.data() + v * groups * lanes);
        packVector(biases.data(), groups, n, groups, out.offsets.data() + v * groups * lanes);
        const std::uint8_t* rows = w.rowCodes(first + v * lanes);
        for (std::size_t g = 0; g < groups; ++g) {
            __m256i bytes[quads];
            transposeQuads(rows, rowBytes, n, g * GroupQuantizedMatrix::groupBytes, bytes);
            // The low nibbles are the group's values at even positions, the high ones at odd.
            auto* panel = reinterpret_cast<__m256i*>(out.codes.data() + (v * groups + g) * 2 * quads * 4 * lanes);
            // A group's even-position codes come first in the panel, then the odd ones. The tiles
            // pair panel and input codes by place, so the input's codes must lie in that same
            // order.
            for (std::size_t q = 0; q < quads; ++q) {
                _mm256_store_si256(panel + q, _mm256_and_si256(bytes[q], lowNibbles));
                // The shift works on 16-bit units and drags in bits of the neighbouring byte,
                // which the mask removes. A byte of 0xa7 gives code 7 from the low nibble and 10
                // from the high one.
                _mm256_store_si256(panel + quads + q, _mm256_and_si256(_mm256_srli_epi16(bytes[q], 4), lowNibbles));
            }
        }
    }
}

// One tile, as in the AVX-512 kernels: vectors [vector, vector + RV) of the panel times
// inputs [input, input + P) over groups [firstGroup, endGroup), added to their sums in acc
// unless `fresh`.
struct IntegerTile {
    const PackedRows& w;
    std::size_t vector;
    const QuantizedActivations& a;
    // Counts rows from the start of a, whereas accRow counts from the first row of acc.
    std::size_t input;
    std::size_t firstGroup;
    std::size_t endGroup;
    float* acc;
    std::size_t accRow;
    bool fresh;
};

// The sums of a tile from acc, or zeros on the first pass.
template <int RV, int P>
__attribute__((target("avx2"), always_inline)) inline void startSums(const IntegerTile& t, __m256 (&sums)[RV][P])
{
    // acc has a row of paddedRows() floats per input, padding lanes included, and has to be
    // 32-byte aligned for these loads.
    for (int p = 0; p < P; ++p)
        for (int rv = 0; rv < RV; ++rv)
            sums[rv][p] = t.fresh ? _mm256_setzero_ps()
                                  : _mm256_load_ps(t.acc + (t.accRow + p) * t.w.paddedRows() + (t.vector + rv) * lanes);
}

// Group g's integer products of the tile, scaled, added to its sums.
template <int RV, int P>
__attribute__((target("avx2,fma"), always_inline)) inline void
addGroup(const IntegerTile& t, std::size_t g, const __m256i (&dots)[RV][P], __m256 (&sums)[RV][P])
{
    // A group adds dot * scale * input scale + offset * input sum, the input sum having its scale
    // already applied. Take code -3 stored as 125, scale 0.5 and an input code of 10 at scale 0.1:
    // 125 * 10 * 0.05 = 62.5, and -64 * 1.0 brings it to -1.5, which is -3 * 0.5 * 1.0.
    for (int rv = 0; rv < RV; ++rv) {
        const std::size_t at = ((t.vector + rv) * t.w.groups() + g) * lanes;
        const __m256 scales = _mm256_load_ps(t.w.scales.data() + at);
        for (int p = 0; p < P; ++p) {
            const __m256 scale = _mm256_mul_ps(scales, _mm256_set1_ps(t.a.scales(t.input + p)[g]));
            // The conversion to float is exact: 32 products of at most 255 * 128 come to about a
            // million, well below 2^24.
            sums[rv][p] = _mm256_fmadd_ps(_mm256_cvtepi32_ps(dots[rv][p]), scale, sums[rv][p]);
            if (!t.w.offsets.empty())
                sums[rv][p] = _mm256_fmadd_ps(_mm256_load_ps(t.w.offsets.data() + at),
                                              _mm256_set1_ps(t.a.sums(t.input + p)[g]), sums[rv][p]);
        }
    }
}

template <int RV, int P>
__attribute__((target("avx2"), always_inline)) inline void storeSums(const IntegerTile& t, const __m256 (&sums)[RV][P])
{
    for (int p = 0; p < P; ++p)
        for (int rv = 0; rv < RV; ++rv)
            _mm256_store_ps(t.acc + (t.accRow + p) * t.w.paddedRows() + (t.vector + rv) * lanes, sums[rv][p]);
}

// The four codes of an input row from `at` on, in every lane.
__attribute__((target("avx2"), always_inline)) inline __m256i inputQuad(const std::int8_t* input, std::size_t at)
{
    std::int32_t four;
    std::memcpy(&four, input + at, 4);
    return _mm256_set1_epi32(four);
}

// The codes of the tile's vectors at value `at` of group g.
template <int RV>
__attribute__((target("avx2"), always_inline)) inline void loadQuad(const IntegerTile& t, std::size_t g, std::size_t at,
                                                                    __m256i (&weights)[RV])
{
    // A group takes groupSize * 8 bytes and a quad 32 of them. With groups of 32, group 3 of
    // vector 0 and at = 4 load from byte 3 * 256 + 32 = 800.
    for (int rv = 0; rv < RV; ++rv)
        weights[rv] = _mm256_load_si256(reinterpret_cast<const __m256i*>(
            t.w.codes.data() + ((t.vector + rv) * t.w.groups() + g) * t.w.groupSize * lanes + at * lanes));
}

// AVX2's 8-bit products of a quad: signed codes (Q8_0) meet the input as their magnitudes
// with the input given their signs, so that no pair of products leaves 16 bits; codes up
// to 15 (group-quantised) meet it as they are.
template <bool signedCodes>
__attribute__((target("avx2"), always_inline)) inline __m256i addProducts(__m256i acc, __m256i w, __m256i x)
{
    // maddubs multiplies unsigned by signed bytes and adds neighbours in saturating 16 bits. Code
    // -3 with input 10 becomes 3 * -10. The largest pair is 2 * 128 * 127 = 32512, below 32767,
    // provided input codes stay within -127..127, as -128 has no 8-bit negative. Codes shifted up
    // to 255 could reach 64770 and saturate.
    const __m256i pairs =
        signedCodes ? _mm256_maddubs_epi16(_mm256_sign_epi8(w, w), _mm256_sign_epi8(x, w)) : _mm256_maddubs_epi16(w, x);
    // Multiplying by ones widens the pairs and adds two of them, so a 32-bit lane receives its
    // row's four products.
    return _mm256_add_epi32(acc, _mm256_madd_epi16(pairs, _mm256_set1_epi16(1)));
}

// G has to equal the panel's groupSize: the input is indexed by G here, the panel by groupSize in
// loadQuad.
template <bool signedCodes, int RV, int P, std::size_t G>
__attribute__((target("avx2,fma"))) void avx2Tile(const IntegerTile& t)
{
    __m256 sums[RV][P];
    startSums(t, sums);
    for (std::size_t g = t.firstGroup; g < t.endGroup; ++g) {
        // The integer sums start anew in each group, because the next group has other scales and
        // must not be mixed in before scaling.
        __m256i dots[RV][P];
        for (int rv = 0; rv < RV; ++rv)
            for (int p = 0; p < P; ++p)
                dots[rv][p] = _mm256_setzero_si256();
#pragma GCC unroll 16
        for (std::size_t q = 0; q < G / 4; ++q) {
            __m256i weights[RV];
            loadQuad(t, g, 4 * q, weights);
            for (int p = 0; p < P; ++p) {
                const __m256i x = inputQuad(t.a.codes(t.input + p), g * G + 4 * q);
                for (int rv = 0; rv < RV; ++rv)
                    dots[rv][p] = addProducts<signedCodes>(dots[rv][p], weights[rv], x);
            }
        }
        addGroup(t, g, dots, sums);
    }
    storeSums(t, sums);
}

// Walks like avx2Tile, but dpbusd adds four products straight into 32 bits, with no 16-bit step to
// saturate. It takes the weights as unsigned, so Q8_0 panels must have been packed with offset
// codes.
template <int RV, int P, std::size_t G> __attribute__((target("avx2,avxvnni,fma"))) void vnniTile(const IntegerTile& t)
{
    __m256 sums[RV][P];
    startSums(t, sums);
    for (std::size_t g = t.firstGroup; g < t.endGroup; ++g) {
        __m256i dots[RV][P];
        for (int rv = 0; rv < RV; ++rv)
            for (int p = 0; p < P; ++p)
                dots[rv][p] = _mm256_setzero_si256();
#pragma GCC unroll 16
        for (std::size_t q = 0; q < G / 4; ++q) {
            __m256i weights[RV];
            loadQuad(t, g, 4 * q, weights);
            for (int p = 0; p < P; ++p) {
                const __m256i x = inputQuad(t.a.codes(t.input + p), g * G + 4 * q);
                for (int rv = 0; rv < RV; ++rv)
                    dots[rv][p] = _mm256_dpbusd_avx_epi32(dots[rv][p], weights[rv], x);
            }
        }
        addGroup(t, g, dots, sums);
    }
    storeSums(t, sums);
}

using IntegerKernel = void (*)(const IntegerTile&);

// The tile kernels of one kind.
enum class Kind { avx2Signed, avx2Unsigned, vnni };

template <Kind kind, int RV, int P, std::size_t G> constexpr IntegerKernel tileOf()
{
    if constexpr (kind == Kind::vnni)
        return &vnniTile<RV, P, G>;
    else
        return &avx2Tile<kind == Kind::avx2Signed, RV, P, G>;
}

// Kernels for every tile of up to RV vectors and P inputs, with groups of G values.
template <Kind kind, int RV, int P, std::size_t G> struct IntegerKernels {
    template <std::size_t... I> static constexpr std::array<IntegerKernel, sizeof...(I)> make(std::index_sequence<I...>)
    {
        return {tileOf<kind, static_cast<int>(I) / P + 1, static_cast<int>(I) % P + 1, G>()...};
    }
    static IntegerKernel at(std::size_t vectors, std::size_t inputs)
    {
        static constexpr auto kernels = make(std::make_index_sequence<RV * P>());
        return kernels[(vectors - 1) * P + inputs - 1];
    }
};

// The passes over the groups are the outermost loop, so a stretch of the panel serves the whole
// run of inputs before the next is loaded.
template <Kind kind, int RV, int P, std::size_t G>
void integerProductsOf(const PackedRows& w, const QuantizedActivations& a, std::size_t firstInput, std::size_t inputs,
                       float* acc)
{
    const std::size_t groups = w.groups();
    const std::size_t groupsPerPass = integerPassValues / G;
    for (std::size_t g = 0; g < groups; g += groupsPerPass)
        for (std::size_t i = 0; i < inputs; i += P)
            for (std::size_t v = 0; v < w.vectors; v += RV) {
                // g == 0 makes the first pass ignore acc; later ones add to it. The row in acc is
                // i rather than firstInput + i, as acc begins with this call's first input.
                const IntegerTile tile{w, v, a, firstInput + i, g, std::min(g + groupsPerPass, groups), acc, i, g == 0};
                IntegerKernels<kind, RV, P, G>::at(std::min<std::size_t>(RV, w.vectors - v),
                                                   std::min<std::size_t>(P, inputs - i))(tile);
            }
}

// One tile of floats, as in the AVX-512 kernels.
struct FloatTile {
    const PackedRows& w;
    std::size_t vector;
    const float* x;
    std::size_t xStride;
    std::size_t firstCol;
    std::size_t endCol;
    float* acc;
    std::size_t accStride;
    bool fresh;
};

// Two vectors by six inputs make 12 running sums; with 2 registers for weights and 1 for the input
// value, that is 15 of the 16 registers AVX2 offers.
constexpr int floatTileVectors = 2;
constexpr int floatTileInputs = 6;

template <int RV, int P> __attribute__((target("avx2,fma"))) void floatTile(const FloatTile& t)
{
    __m256 sums[RV][P];
    for (int p = 0; p < P; ++p)
        for (int rv = 0; rv < RV; ++rv)
            sums[rv][p] =
                t.fresh ? _mm256_setzero_ps() : _mm256_load_ps(t.acc + p * t.accStride + (t.vector + rv) * lanes);
    const float* inputs[P];
    for (int p = 0; p < P; ++p)
        inputs[p] = t.x + p * t.xStride;
    // The step between vectors is the panel's own width, w.cols, even when the product covers
    // fewer columns.
    const float* values[RV];
    for (int rv = 0; rv < RV; ++rv)
        values[rv] = t.w.values.data() + (t.vector + rv) * t.w.cols * lanes;
#pragma GCC unroll 4
    for (std::size_t k = t.firstCol; k < t.endCol; ++k) {
        __m256 weights[RV];
        for (int rv = 0; rv < RV; ++rv)
            weights[rv] = _mm256_load_ps(values[rv] + k * lanes);
        for (int p = 0; p < P; ++p) {
            // set1 rather than broadcast_ss: from a pointer, GCC 12 keeps the sums in memory.
            const __m256 x = _mm256_set1_ps(inputs[p][k]);
            for (int rv = 0; rv < RV; ++rv)
                sums[rv][p] = _mm256_fmadd_ps(weights[rv], x, sums[rv][p]);
        }
    }
    for (int p = 0; p < P; ++p)
        for (int rv = 0; rv < RV; ++rv)
            _mm256_store_ps(t.acc + p * t.accStride + (t.vector + rv) * lanes, sums[rv][p]);
}

using FloatKernel = void (*)(const FloatTile&);

template <std::size_t... I> constexpr std::array<FloatKernel, sizeof...(I)> floatKernels(std::index_sequence<I...>)
{
    return {&floatTile<static_cast<int>(I) / floatTileInputs + 1, static_cast<int>(I) % floatTileInputs + 1>...};
}

// Both counts start at 1. Two vectors and four inputs give index 6 + 3 = 9, and floatKernels
// filled entry 9 with 9 / 6 + 1 = 2 and 9 % 6 + 1 = 4.
FloatKernel floatKernel(std::size_t vectors, std::size_t inputs)
{
    static constexpr auto kernels = floatKernels(std::make_index_sequence<floatTileVectors * floatTileInputs>());
    return kernels[(vectors - 1) * floatTileInputs + inputs - 1];
}

} // namespace

// The panel keeps signed codes and has no offsets. AvxVnni::integerProducts would misread it,
// taking -3 for 253.
void Avx2::packQ8_0(const WeightMatrix& w, std::size_t first, std::size_t count, PackedRows& out)
{
    packQ8_0Kernel<false>(w, first, count, out);
}

void Avx2::packGrouped(const GroupQuantizedMatrix& w, std::size_t first, std::size_t count, PackedRows& out)
{
    packGroupedKernel(w, first, count, out);
}

// The group size alone tells the layouts apart: a panel with another size than a Q8_0 block is
// taken for a grouped one.
void Avx2::integerProducts(const PackedRows& w, const QuantizedActivations& a, std::size_t firstInput,
                           std::size_t inputs, float* acc)
{
    if (w.groupSize == QuantBlocks::weights)
        integerProductsOf<Kind::avx2Signed, 1, 4, QuantBlocks::weights>(w, a, firstInput, inputs, acc);
    else
        integerProductsOf<Kind::avx2Unsigned, 1, 4, GroupQuantizedMatrix::groupSize>(w, a, firstInput, inputs, acc);
}

// Widens the weights 8 rows at a time, so the scratch memory does not grow with count.
void Avx2::packFloat(const WeightMatrix& w, std::size_t first, std::size_t count, PackedRows& out)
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

void Avx2::packRows(const float* rows, std::size_t stride, std::size_t count, std::size_t cols, PackedRows& out)
{
    out.shapeFor(lanes, count, cols);
    out.values.resize(out.paddedRows() * cols);
    for (std::size_t v = 0; v < out.vectors; ++v)
        packVector(rows + v * lanes * stride, stride, std::min(lanes, count - v * lanes), cols,
                   out.values.data() + v * cols * lanes);
}

void Avx2::packColumns(const float* matrix, std::size_t stride, std::size_t count, std::size_t cols, PackedRows& out)
{
    packColumnsKernel(matrix, stride, count, cols, out);
}

// vectors and cols may be smaller than the panel's, to use a part of it. acc needs 32-byte
// alignment in each row and room for vectors * 8 floats. With cols = 0 it is left unwritten.
void Avx2::floatProducts(const PackedRows& w, std::size_t vectors, std::size_t cols, const float* x,
                         std::size_t xStride, std::size_t inputs, float* acc, std::size_t accStride)
{
    for (std::size_t k = 0; k < cols; k += floatPassValues)
        for (std::size_t i = 0; i < inputs; i += floatTileInputs)
            for (std::size_t v = 0; v < vectors; v += floatTileVectors) {
                const FloatTile tile{w,
                                     v,
                                     x + i * xStride,
                                     xStride,
                                     k,
                                     std::min(k + floatPassValues, cols),
                                     acc + i * accStride,
                                     accStride,
                                     k == 0};
                floatKernel(std::min<std::size_t>(floatTileVectors, vectors - v),
                            std::min<std::size_t>(floatTileInputs, inputs - i))(tile);
            }
}

void AvxVnni::packQ8_0(const WeightMatrix& w, std::size_t first, std::size_t count, PackedRows& out)
{
    packQ8_0Kernel<true>(w, first, count, out);
}

void AvxVnni::packGrouped(const GroupQuantizedMatrix& w, std::size_t first, std::size_t count, PackedRows& out)
{
    packGroupedKernel(w, first, count, out);
}

// Tiles of two vectors by three inputs keep 6 integer and 6 float sums, 2 weight registers and 1
// input: 15 of 16 registers.
void AvxVnni::integerProducts(const PackedRows& w, const QuantizedActivations& a, std::size_t firstInput,
                              std::size_t inputs, float* acc)
{
    if (w.groupSize == QuantBlocks::weights)
        integerProductsOf<Kind::vnni, 2, 3, QuantBlocks::weights>(w, a, firstInput, inputs, acc);
    else
        integerProductsOf<Kind::vnni, 2, 3, GroupQuantizedMatrix::groupSize>(w, a, firstInput, inputs, acc);
}

} // namespace TensorKernels

#endif
