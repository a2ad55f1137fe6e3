/*
 * Checks the tiled matrix product against results worked out in plain loops, on each kernel family
 * that kernelFamilies() returns. Weights come from seeded random floats or are built byte by byte,
 * productOn runs multiply with one family held, and the output is compared with a double
 * reference, an exact integer sum or the plain product of the same family. The seeds are fixed, so
 * a failure repeats with the same data.
 */
#include "EncodedWeights.h"
#include "KernelFamilies.h"
#include "RandomFloats.h"

#include "TensorKernels/CpuFeatures.h"
#include "TensorKernels/QuantizedActivations.h"
#include "TensorKernels/ThreadPool.h"
#include "TensorKernels/TiledProduct.h"
#include "TensorKernels/VectorKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace TensorKernels {

namespace {

using Kernels = CpuFeatures::Kernels;

// The product on the kernels of one family.
std::vector<float> productOn(Kernels k, ThreadPool& pool, const std::vector<float>& x, std::size_t m,
                             TiledProduct::Product product, std::vector<float> out)
{
    // holdTo stays in force after it returns, so the family is chosen before multiply and set to
    // avx512Vnni afterwards; otherwise later code would still run on k.
    CpuFeatures::holdTo(k);
    // The product writes into this function's own copy of out, so an accumulating finish adds to
    // the contents passed in while the caller's vector stays as it was.
    product.out = out.data();
    TiledProduct::multiply(pool, x.data(), m, std::span<const TiledProduct::Product>(&product, 1));
    CpuFeatures::holdTo(Kernels::avx512Vnni);
    return out;
}

struct Reference {
    std::vector<double> values;
    std::vector<double> bounds; // float rounding of sums of that many terms
};

// In double: the weights times the input, which Q8_0 weights meet rounded to 8 bits per
// block as QuantizedActivations rounds it.
Reference referenceProduct(const WeightMatrix& w, const std::vector<float>& x, std::size_t m)
{
    ThreadPool pool(1);
    QuantizedActivations rounded(QuantizedActivations::Layout::q8_0);
    // The choice of input below tests the same type, so codes and scales are read only after
    // quantize has filled them.
    if (w.type == WeightType::Q8_0)
        rounded.quantize(pool, x.data(), m, w.cols);
    Reference r{std::vector<double>(m * w.rows), std::vector<double>(m * w.rows)};
    std::vector<float> row(w.cols);
    for (std::size_t j = 0; j < w.rows; ++j) {
        w.dequantizeRow(j, row.data());
        for (std::size_t i = 0; i < m; ++i) {
            double sum = 0.0, magnitude = 0.0;
            for (std::size_t c = 0; c < w.cols; ++c) {
                // One scale serves groupSize() neighbouring codes; with groups of 32, column 70
                // would use scale 2.
                const double input = w.type == WeightType::Q8_0
                                         ? double(rounded.codes(i)[c]) * rounded.scales(i)[c / rounded.groupSize()]
                                         : double(x[i * w.cols + c]);
                sum += row[c] * input;
                magnitude += std::fabs(row[c] * input);
            }
            r.values[i * w.rows + j] = sum;
            // The bound follows the sum of absolute terms, because a sum near zero can come from
            // large terms that cancel; 1e-6 keeps it above zero when the terms vanish.
            r.bounds[i * w.rows + j] = 1e-5 * magnitude + 1e-6;
        }
    }
    return r;
}

} // namespace

TEST(TiledProduct, EveryKernelFamilyMultipliesEveryShape)
{
    ThreadPool pool(3);
    const struct {
        WeightType type;
        std::size_t rows, cols, m;
        const char* what;
    } cases[] = {
        {WeightType::Q8_0, 1, 32, 1, "one row of one block, one input"},
        {WeightType::Q8_0, 17, 96, 7, "a vector and a row of three blocks, a tile and an input"},
        {WeightType::Q8_0, 70, 1280, 13, "passes of blocks, tiles of a vector and of fewer inputs"},
        {WeightType::Q8_0, 40, 64, 150, "runs of inputs shared out over the tasks"},
        {WeightType::F16, 17, 96, 13, "a vector and a row, a tile of floats and an input"},
        {WeightType::F16, 40, 1300, 25, "passes of columns and a rest short of a vector"},
        {WeightType::F32, 5, 7, 3, "fewer columns than a vector"},
    };
    for (const auto& c : cases) {
        const auto bytes = encode(c.type, randomFloats(c.rows * c.cols, static_cast<unsigned>(c.rows + c.cols)));
        const WeightMatrix w{c.type, bytes.data(), c.rows, c.cols};
        const auto x = randomFloats(c.m * c.cols, static_cast<unsigned>(c.m), 2.0f);
        const Reference expected = referenceProduct(w, x, c.m);
        for (const Kernels k : kernelFamilies()) {
            // Starting from NAN makes an element that the product leaves unwritten fail, since NAN
            // is near nothing.
            const auto y = productOn(k, pool, x, c.m, {.weights = &w}, std::vector<float>(c.m * c.rows, NAN));
            for (std::size_t i = 0; i < y.size(); ++i)
                ASSERT_NEAR(y[i], expected.values[i], expected.bounds[i]) << c.what << ", " << nameOf(k) << " at " << i;
        }
    }
}

// Codes at both ends of their ranges with unit scales: every product and sum is an integer
// a float holds exactly, so every family gives exactly the integer product. The 8-bit
// products of AVX2 would saturate their 16-bit pairs here if they met the codes as they are.
TEST(TiledProduct, ExtremeQ8_0CodesGiveTheExactIntegerProductOnEveryFamily)
{
    ThreadPool pool(2);
    constexpr std::uint16_t one = 0x3c00;
    const std::size_t rows = 19, blocks = 9, cols = 32 * blocks, m = 11;
    std::mt19937 generator(5);
    std::vector<std::uint8_t> bytes(rows * blocks * 34);
    for (std::size_t at = 0; at < bytes.size(); ++at)
        bytes[at] = at % 3 == 0 ? 0x80 : static_cast<std::uint8_t>(generator()); // -128 among them
    // The scales go in after the random fill, over the first two of each block's 34 bytes; the
    // other 32 are codes.
    for (std::size_t at = 0; at < bytes.size(); at += 34)
        std::memcpy(bytes.data() + at, &one, 2);
    std::vector<float> x(m * cols);
    // The remainder is 0 to 254, so inputs run from -127 to 127 and, at a scale of one, equal
    // their own codes.
    for (std::size_t j = 0; j < x.size(); ++j)
        x[j] = j % 5 == 0 ? -127.0f : static_cast<float>(static_cast<int>(generator() % 255) - 127);
    for (std::size_t b = 0; b < m * blocks; ++b)
        x[32 * b + b % 32] = b % 2 ? -127.0f : 127.0f; // a scale of exactly one
    const WeightMatrix w{WeightType::Q8_0, bytes.data(), rows, cols};
    std::vector<float> expected(m * rows);
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t r = 0; r < rows; ++r) {
            // No sum can exceed 288 * 128 * 127 = 4681728 in magnitude, which is below 2^24, so
            // the cast to float loses nothing.
            std::int64_t sum = 0;
            // Column 33 is code 1 of block 1, at byte 34 + 2 + 1 = 37 of its row of 306 bytes.
            for (std::size_t j = 0; j < cols; ++j)
                sum += static_cast<std::int8_t>(bytes[r * blocks * 34 + j / 32 * 34 + 2 + j % 32])
                       * static_cast<std::int64_t>(x[i * cols + j]);
            expected[i * rows + r] = static_cast<float>(sum);
        }
    for (const Kernels k : kernelFamilies())
        EXPECT_EQ(productOn(k, pool, x, m, {.weights = &w}, std::vector<float>(m * rows)), expected) << nameOf(k);
}

TEST(TiledProduct, FinishesAddTheBiasThenStoreApplyGeluOrAccumulate)
{
    ThreadPool pool(2);
    const std::size_t rows = 37, cols = 64, m = 9;
    const auto x = randomFloats(m * cols, 1);
    const auto bias = randomFloats(rows, 2);
    const auto earlier = randomFloats(m * rows, 3);
    for (const WeightType type : {WeightType::Q8_0, WeightType::F16}) {
        const auto bytes = encode(type, randomFloats(rows * cols, 4));
        const WeightMatrix w{type, bytes.data(), rows, cols};
        for (const Kernels k : kernelFamilies()) {
            const auto plain = productOn(k, pool, x, m, {.weights = &w}, std::vector<float>(m * rows));
            using Finish = TiledProduct::Finish;
            // These three start from earlier: the first two must overwrite it, which zeros would
            // not show, and summed must add to it.
            const auto stored = productOn(k, pool, x, m, {.weights = &w, .bias = bias.data()}, earlier);
            const auto gelu =
                productOn(k, pool, x, m, {.weights = &w, .bias = bias.data(), .finish = Finish::gelu}, earlier);
            const auto summed =
                productOn(k, pool, x, m, {.weights = &w, .bias = bias.data(), .finish = Finish::accumulate}, earlier);
            for (std::size_t i = 0; i < plain.size(); ++i) {
                // Each input has one output per weight row, so with 37 rows output 40 is row 3 of
                // input 1 and takes bias[3].
                float withBias = plain[i] + bias[i % rows];
                EXPECT_FLOAT_EQ(stored[i], withBias) << nameOf(k) << " at " << i;
                EXPECT_FLOAT_EQ(summed[i], earlier[i] + withBias) << nameOf(k) << " at " << i;
                // gelu works in place, so the checks that need the bare biased sum come first.
                VectorKernels::gelu(&withBias, 1);
                EXPECT_NEAR(gelu[i], withBias, 1e-6) << nameOf(k) << " at " << i;
            }
        }
    }
}

} // namespace TensorKernels
