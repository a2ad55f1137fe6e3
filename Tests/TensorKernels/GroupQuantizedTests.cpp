/*
 * Checks matrix products with 4-bit weights in groups of 64 columns, from the number formats up to
 * whole products. Random matrices and inputs go through the int8 kernels, and the results are held
 * against an exact product in double, against the portable kernels, or against the same work split
 * differently. The error allowed against the exact product follows from the rounding of the inputs
 * to int8. Tests of the SwiGLU, RMS norm and rotary embedding helpers complete the set.
 */
#include "BothKernels.h"
#include "RandomFloats.h"

#include "TensorKernels/BFloat16.h"
#include "TensorKernels/GroupQuantizedMatMul.h"
#include "TensorKernels/GroupQuantizedMatrix.h"
#include "TensorKernels/Half.h"
#include "TensorKernels/QuantizedActivations.h"
#include "TensorKernels/RotaryEmbedding.h"
#include "TensorKernels/ThreadPool.h"
#include "TensorKernels/VectorKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace TensorKernels {

namespace {

using ScaleType = GroupQuantizedMatrix::ScaleType;

// Both encodings take 16 bits, so one vector can hold either; the matrix must then be read with
// the same ScaleType.
std::uint16_t encodeScale(ScaleType type, float value)
{
    return type == ScaleType::BF16 ? BFloat16::fromFloat(value) : Half::fromFloat(value);
}

// A matrix with random codes, scales and biases, owning its bytes.
struct RandomMatrix {
    std::vector<std::uint8_t> codes;
    std::vector<std::uint16_t> scales;
    std::vector<std::uint16_t> biases;
    // Points into the three vectors above, so the object has to stay alive and in place while the
    // view is in use. A copy's view would still refer to the source's storage.
    GroupQuantizedMatrix view;

    // Two codes share a byte, and each 64 columns of a row share a scale and a bias: 37 x 64 takes
    // 1184 code bytes and 37 of each. cols must be a multiple of 64.
    RandomMatrix(std::size_t rows, std::size_t cols, ScaleType type, unsigned seed)
        : codes(rows * cols / 2), scales(rows * cols / 64), biases(rows * cols / 64)
    {
        std::mt19937 generator(seed);
        std::uniform_int_distribution<int> byte(0, 255);
        std::uniform_real_distribution<float> uniform(0.5f, 1.5f);
        for (auto& c : codes)
            c = static_cast<std::uint8_t>(byte(generator));
        for (std::size_t i = 0; i < scales.size(); ++i) {
            const float scale = uniform(generator) * 0.01f;
            scales[i] = encodeScale(type, scale);
            // 7.5 is the middle of the codes 0 to 15, so this bias places the weights on both
            // sides of zero.
            biases[i] = encodeScale(type, -7.5f * scale * uniform(generator));
        }
        view = {codes.data(),
                reinterpret_cast<const std::uint8_t*>(scales.data()),
                reinterpret_cast<const std::uint8_t*>(biases.data()),
                type,
                rows,
                cols};
    }
};

struct Product {
    std::vector<float> values;
    std::vector<float> bounds; // the largest error the int8 inputs allow, per value
};

// The exact product with the dequantised weights, in double.
Product exactProduct(const GroupQuantizedMatrix& w, const std::vector<float>& x, std::size_t m)
{
    Product p{std::vector<float>(m * w.rows), std::vector<float>(m * w.rows)};
    std::vector<float> row(w.cols);
    for (std::size_t r = 0; r < w.rows; ++r) {
        w.dequantizeRow(r, row.data());
        for (std::size_t i = 0; i < m; ++i) {
            double sum = 0.0;
            // Starts above zero to leave room for float rounding, also where a group's inputs are
            // all zero.
            double bound = 1e-4;
            for (std::size_t g = 0; g < w.groups(); ++g) {
                double largest = 0.0;
                double weights = 0.0;
                // The int8 step of a group is its largest input / 127, so rounding moves an input
                // by at most largest / 254. A largest input of 1.27 gives a step of 0.01 and an
                // error of 0.005, which each weight multiplies by its magnitude. The factor 1.01
                // adds one percent of slack.
                for (std::size_t k = g * 64; k < g * 64 + 64; ++k) {
                    sum += static_cast<double>(row[k]) * x[i * w.cols + k];
                    largest = std::max(largest, std::fabs(static_cast<double>(x[i * w.cols + k])));
                    weights += std::fabs(row[k]);
                }
                bound += weights * largest / 254.0 * 1.01;
            }
            p.values[i * w.rows + r] = static_cast<float>(sum);
            p.bounds[i * w.rows + r] = static_cast<float>(bound);
        }
    }
    return p;
}

// Gives these tests a suite of their own, for which INSTANTIATE_TEST_SUITE_P below supplies the
// two kernel choices.
class GroupQuantizedKernels : public BothKernels {};

} // namespace

TEST(BFloat16, ConvertsExactlyAndRoundsToNearestEven)
{
    const float tie = std::ldexp(1.0f, -8); // half a unit in the last place of 1.0
    // 1 + tie lies halfway between 0x3f80 and 0x3f81 and goes to the even 0x3f80; 1 + 3 * tie lies
    // between 0x3f81 and 0x3f82 and goes to 0x3f82. A trace above the tie, 2^-20, is enough to
    // round up to 0x3f81. 3.4e38 is a finite float but rounds past the largest BF16 value to
    // infinity.
    const std::pair<float, std::uint16_t> cases[] = {
        {1.0f, 0x3f80},       {-2.0f, 0xc000},          {0.0078125f, 0x3c00},
        {1.0f + tie, 0x3f80}, {1.0f + 3 * tie, 0x3f82}, {1.0f + tie + std::ldexp(1.0f, -20), 0x3f81},
        {3.4e38f, 0x7f80},    {INFINITY, 0x7f80},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(BFloat16::fromFloat(value), expected) << value;
    EXPECT_EQ(BFloat16::toFloat(0x3f81), 1.0f + 2 * tie);
    EXPECT_EQ(BFloat16::toFloat(0xc000), -2.0f);
    // A NaN never equals itself, so the round trip is checked with isnan() and not by comparison.
    EXPECT_TRUE(std::isnan(BFloat16::toFloat(BFloat16::fromFloat(NAN))));
}

TEST(GroupQuantizedMatrix, DequantisesAsTheFormatDefines)
{
    // Word k of row 0 holds the codes k, k+1, ..., k+7 from its lowest nibble up; row 1
    // holds 15 everywhere. Scale 0.5 and bias -1 for the first group, 2 and 3 for the second.
    for (const ScaleType type : {ScaleType::BF16, ScaleType::F16}) {
        // Two rows of 16 words, with eight 4-bit codes to a word, make 128 columns a row.
        std::vector<std::uint32_t> words(2 * 16);
        // The mask wraps codes past 15 around: word 10 holds 10 to 15, then 0 and 1.
        for (std::uint32_t k = 0; k < 16; ++k)
            for (std::uint32_t j = 0; j < 8; ++j)
                words[k] |= ((k + j) & 0x0f) << (4 * j);
        for (std::uint32_t k = 16; k < 32; ++k)
            words[k] = 0xffffffffu;
        // Two groups to a row, stored row after row, so the last two entries belong to row 1. Its
        // bias bits of 0 mean 0.0 in both encodings, and each value there is 15 * 0.25 = 3.75.
        const std::uint16_t scales[] = {encodeScale(type, 0.5f), encodeScale(type, 2.0f), encodeScale(type, 0.25f),
                                        encodeScale(type, 0.25f)};
        const std::uint16_t biases[] = {encodeScale(type, -1.0f), encodeScale(type, 3.0f), 0, 0};
        const GroupQuantizedMatrix w{reinterpret_cast<const std::uint8_t*>(words.data()),
                                     reinterpret_cast<const std::uint8_t*>(scales),
                                     reinterpret_cast<const std::uint8_t*>(biases),
                                     type,
                                     2,
                                     128};
        std::vector<float> row(128);
        w.dequantizeRow(0, row.data());
        for (std::size_t i = 0; i < 128; ++i) {
            // Column i sits in word i / 8 at nibble i % 8. Column 70 is nibble 6 of word 8, so its
            // code is 14, and the second group turns that into 2 * 14 + 3 = 31.
            const float code = static_cast<float>((i / 8 + i % 8) & 0x0f);
            EXPECT_EQ(row[i], i < 64 ? 0.5f * code - 1.0f : 2.0f * code + 3.0f) << i;
        }
        w.dequantizeRow(1, row.data());
        for (float v : row)
            EXPECT_EQ(v, 3.75f);
    }
}

TEST(QuantizedActivations, GroupsHoldEvenThenOddCodesTheirScaleAndQuantisedSum)
{
    ThreadPool pool(2);
    // Two rows of one group each; the second stays zero for the check at the end.
    std::vector<float> x(128, 0.0f);
    for (std::size_t i = 0; i < 64; ++i)
        x[i] = static_cast<float>(i) - 31.0f; // largest magnitude 32, sum 32
    QuantizedActivations a;
    a.quantize(pool, x.data(), 2, 64);
    EXPECT_EQ(a.groups(), 1u);
    const float scale = 32.0f / 127.0f;
    EXPECT_FLOAT_EQ(a.scales(0)[0], scale);
    int codeSum = 0;
    for (std::size_t j = 0; j < 32; ++j) {
        // Even columns fill the first 32 codes and odd columns the last 32, so x[2] is at code 1
        // and x[1] at code 32.
        EXPECT_EQ(a.codes(0)[j], static_cast<int>(std::nearbyint(x[2 * j] / scale))) << j;
        EXPECT_EQ(a.codes(0)[32 + j], static_cast<int>(std::nearbyint(x[2 * j + 1] / scale))) << j;
        codeSum += a.codes(0)[j] + a.codes(0)[32 + j];
    }
    // x[63] is the largest magnitude, 32, and takes the full code 127.
    EXPECT_EQ(a.codes(0)[63], 127);
    // The stored sum is that of the quantised values, not the 32 the original inputs add up to.
    EXPECT_FLOAT_EQ(a.sums(0)[0], scale * static_cast<float>(codeSum));
    // A group of zeros has scale 0 and codes 0, not a division by zero.
    EXPECT_EQ(a.scales(1)[0], 0.0f);
    for (std::size_t j = 0; j < 64; ++j)
        EXPECT_EQ(a.codes(1)[j], 0);
}

TEST(QuantizedActivations, Avx2AndPortableGiveTheSameCodes)
{
    if (!CpuFeatures::hasAvx2())
        GTEST_SKIP() << "no AVX2 on this machine";
    ThreadPool pool(1);
    // Random groups, then a group of halfway ties (127 * k / 2 / 127 for a scale of 1 / 127
    // after the largest value 1), one with a NaN, one with an infinity, one of zeros.
    std::vector<float> x = randomFloats(5 * 64, 12);
    // The leading 1 fixes the step at 1 / 127, so an odd i falls halfway between two codes: i = 35
    // gives 3 / 254, which is 1.5 steps. Kernels that broke ties differently would disagree here.
    for (std::size_t i = 0; i < 64; ++i)
        x[64 + i] = i == 0 ? 1.0f : static_cast<float>(static_cast<int>(i) - 32) / 254.0f;
    x[2 * 64 + 5] = NAN;
    x[3 * 64 + 9] = -INFINITY;
    // Appends just the sixth group, of zeros, which makes two rows of three groups.
    x.resize(6 * 64, 0.0f);
    QuantizedActivations vector;
    QuantizedActivations portable;
    vector.quantize(pool, x.data(), 2, 3 * 64);
    CpuFeatures::holdTo(CpuFeatures::Kernels::portable);
    portable.quantize(pool, x.data(), 2, 3 * 64);
    CpuFeatures::holdTo(CpuFeatures::Kernels::avx512Vnni);
    for (std::size_t row = 0; row < 2; ++row) {
        for (std::size_t j = 0; j < 3 * 64; ++j)
            ASSERT_EQ(vector.codes(row)[j], portable.codes(row)[j]) << row << " " << j;
        for (std::size_t g = 0; g < 3; ++g) {
            // Exact equality also covers the groups with a NaN or an infinity: a NaN scale would
            // fail here even if both kernels produced it.
            EXPECT_EQ(vector.scales(row)[g], portable.scales(row)[g]) << row << " " << g;
            EXPECT_EQ(vector.sums(row)[g], portable.sums(row)[g]) << row << " " << g;
        }
    }
}

TEST_P(GroupQuantizedKernels, ProductsStayWithinTheInputRoundingOfTheExactProduct)
{
    ThreadPool pool(3);
    struct Case {
        std::size_t rows, cols, m;
        ScaleType type;
    } cases[] = {
        {37, 64, 1, ScaleType::BF16},   {64, 192, 1, ScaleType::F16},   {9, 128, 2, ScaleType::BF16},
        {33, 128, 3, ScaleType::F16},   {7, 64, 4, ScaleType::BF16},    {35, 256, 5, ScaleType::BF16},
        {130, 128, 70, ScaleType::F16}, {3, 512, 9, ScaleType::BF16},   {13, 320, 16, ScaleType::BF16},
        {7, 576, 33, ScaleType::F16},   {20, 1152, 1, ScaleType::BF16}, {9, 2048, 2, ScaleType::F16},
    };
    for (const Case& c : cases) {
        // The seeds depend on the shape alone, so a failing case gives the same numbers when it is
        // run again.
        const RandomMatrix w(c.rows, c.cols, c.type, static_cast<unsigned>(c.rows * 7 + c.m));
        const std::vector<float> x = randomFloats(c.m * c.cols, static_cast<unsigned>(c.cols + c.m));
        // Filled with NaN, which is near nothing, so an output the product leaves unwritten fails
        // the check.
        std::vector<float> y(c.m * c.rows, NAN);
        GroupQuantizedMatMul::multiply(pool, x.data(), c.m, w.view, y.data());
        const Product exact = exactProduct(w.view, x, c.m);
        for (std::size_t i = 0; i < y.size(); ++i)
            ASSERT_NEAR(y[i], exact.values[i], exact.bounds[i])
                << c.rows << "x" << c.cols << " m=" << c.m << " i=" << i;
    }
}

TEST(GroupQuantizedMatMul, VectorAndPortableKernelsAgree)
{
    if (!CpuFeatures::hasAvx2())
        GTEST_SKIP() << "no AVX2 on this machine";
    using Kernels = CpuFeatures::Kernels;
    ThreadPool pool(2);
    // 5 groups a row, then 17: the wider kernels take 16 groups at a time.
    for (const std::size_t cols : {320u, 1088u})
        for (const std::size_t m : {1u, 2u, 3u, 6u, 16u, 67u}) {
            const RandomMatrix w(45, cols, ScaleType::BF16, 11);
            const std::vector<float> x = randomFloats(m * cols, 5);
            // Runs the product on one family and sets the widest again before returning, so no
            // choice leaks into the next run.
            const auto productOn = [&](Kernels kernels) {
                std::vector<float> y(m * 45);
                CpuFeatures::holdTo(kernels);
                GroupQuantizedMatMul::multiply(pool, x.data(), m, w.view, y.data());
                CpuFeatures::holdTo(Kernels::avx512Vnni);
                return y;
            };
            const std::vector<float> portable = productOn(Kernels::portable);
            // Where a family is missing, the one below it stands in.
            for (const Kernels kernels : {Kernels::avx2, Kernels::avxVnni, Kernels::avx512Vnni}) {
                const std::vector<float> y = productOn(kernels);
                // The tolerance grows with the result: 1e-5 near zero, and about 1e-3 for a value
                // of 100.
                for (std::size_t i = 0; i < portable.size(); ++i)
                    ASSERT_NEAR(y[i], portable[i], 1e-5f * (1.0f + std::fabs(portable[i])))
                        << cols << " m=" << m << " i=" << i << " kernels " << static_cast<int>(kernels);
            }
        }
}

TEST(GroupQuantizedMatMul, SeveralProductsInOneJobEqualSeparateProducts)
{
    ThreadPool pool(4);
    const RandomMatrix a(50, 128, ScaleType::BF16, 1);
    const RandomMatrix b(20, 128, ScaleType::F16, 2);
    for (const std::size_t m : {1u, 12u, 20u}) {
        const std::vector<float> x = randomFloats(m * 128, 3);
        std::vector<float> ya(m * 50), yb(m * 20), separateA(m * 50), separateB(m * 20);
        // Both products read the same input, so their matrices must have the same 128 columns; the
        // row counts may differ, and each writes to its own output.
        const GroupQuantizedMatMul::Product products[] = {{&a.view, ya.data()}, {&b.view, yb.data()}};
        GroupQuantizedMatMul::multiply(pool, x.data(), m, products);
        GroupQuantizedMatMul::multiply(pool, x.data(), m, a.view, separateA.data());
        GroupQuantizedMatMul::multiply(pool, x.data(), m, b.view, separateB.data());
        // Equality is exact, so sharing a job may change neither the arithmetic nor its order
        // within a value.
        EXPECT_EQ(ya, separateA);
        EXPECT_EQ(yb, separateB);
    }
}

TEST(GroupQuantizedMatMul, RowsOfOneInputEqualTheirPartOfTheProduct)
{
    ThreadPool pool(2);
    const RandomMatrix w(70, 192, ScaleType::BF16, 8);
    const std::vector<float> x = randomFloats(192, 6);
    std::vector<float> whole(70);
    GroupQuantizedMatMul::multiply(pool, x.data(), 1, w.view, whole.data());
    QuantizedActivations a;
    a.quantize(pool, x.data(), 1, 192);
    // NaN never compares equal, so a row that neither call below fills would fail the final check.
    std::vector<float> part(70, NAN);
    // The numbers are the first row and the row count: 31 rows from 0, then 39 from 31, together
    // 70. The output pointer belongs to the first row of the range, hence the + 31 in the second
    // call.
    GroupQuantizedMatMul::rows(w.view, a, 0, 31, part.data());
    GroupQuantizedMatMul::rows(w.view, a, 31, 39, part.data() + 31);
    EXPECT_EQ(part, whole);
}

TEST_P(GroupQuantizedKernels, SwigluIsSiluOfTheGateTimesUp)
{
    std::vector<float> gate;
    // Yields 347 gate values, which is 43 runs of eight and 3 left over, from strongly negative to
    // strongly positive.
    for (float v = -30.0f; v <= 30.0f; v += 0.173f)
        gate.push_back(v);
    const std::vector<float> up = randomFloats(gate.size(), 9);
    // swiglu() overwrites the gate with the result, so it works on a copy and the original stays
    // for the expected values.
    std::vector<float> out = gate;
    VectorKernels::swiglu(out.data(), up.data(), out.size());
    for (std::size_t i = 0; i < gate.size(); ++i) {
        const double g = gate[i];
        const double expected = g / (1.0 + std::exp(-g)) * up[i];
        EXPECT_NEAR(out[i], expected, 1e-6 * (1.0 + std::fabs(expected))) << g;
    }
}

// The parameter says whether to hold to the portable kernels, as BothKernels reads it, so false is
// the AVX2 run.
INSTANTIATE_TEST_SUITE_P(Kernels, GroupQuantizedKernels, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Portable" : "Avx2"; });

TEST(VectorKernels, RmsNormDividesByTheRootMeanSquareThenScales)
{
    // The squares 9, 16, 0 and 25 add up to 50, and a quarter of that is the mean.
    const float x[] = {3.0f, -4.0f, 0.0f, 5.0f}; // mean square 12.5
    const float weight[] = {1.0f, 2.0f, 3.0f, 0.5f};
    float out[4];
    VectorKernels::rmsNorm(x, 4, weight, 1e-6f, out);
    // The small term is added under the root, which keeps the divisor above zero for an input of
    // zeros.
    const float scale = 1.0f / std::sqrt(12.5f + 1e-6f);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(out[i], x[i] * scale * weight[i]);
}

TEST(RotaryEmbedding, TurnsEachValueWithTheOneHalfAHeadAway)
{
    const std::size_t headDim = 8;
    const double base = 1e6;
    const RotaryEmbedding rope(headDim, base, 5, 3); // positions 5, 6, 7
    std::vector<float> x = randomFloats(2 * headDim, 4);
    const std::vector<float> original = x;
    // The last argument counts from the first position the table was built for: 5 + 2 = 7.
    rope.rotate(x.data(), 2, 2); // position 7
    for (std::size_t h = 0; h < 2; ++h)
        for (std::size_t i = 0; i < headDim / 2; ++i) {
            // The angle shrinks with i: the first pair turns by 7, the second by 7 * 1e6^(-1/4),
            // about 0.22. Within a head of 8, value 0 pairs with value 4.
            const double angle = 7.0 * std::pow(base, -2.0 * static_cast<double>(i) / headDim);
            // Both values come from the untouched copy, since each result needs the two old ones
            // and x already holds the new.
            const double a = original[h * headDim + i];
            const double b = original[h * headDim + i + headDim / 2];
            EXPECT_NEAR(x[h * headDim + i], a * std::cos(angle) - b * std::sin(angle), 1e-6);
            EXPECT_NEAR(x[h * headDim + i + headDim / 2], b * std::cos(angle) + a * std::sin(angle), 1e-6);
        }
    const RotaryEmbedding atZero(headDim, base, 0, 1);
    std::vector<float> y = original;
    atZero.rotate(y.data(), 2, 0);
    // At position 0 every angle is 0, with cosine 1 and sine 0, so the values must come back
    // exactly unchanged.
    EXPECT_EQ(y, original);
}

} // namespace TensorKernels
