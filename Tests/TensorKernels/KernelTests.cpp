/*
 * Compares the quantised and float kernels, the matrix products and the thread pool with
 * references worked out in plain loops, often in double. Kernel tests draw inputs from fixed
 * seeds, and where weights are encoded or made up they decode them with Quantization::dequantize
 * and take the result as exact, so encoding loss is not counted against a product. The kernel
 * family in use is shared state that outlives the call to CpuFeatures::holdTo, so a test that
 * narrows it sets it back to avx512Vnni. Pool tests use atomic counters, and items that wait for
 * one another, to make order and spread of work visible.
 */
#include "BothKernels.h"
#include "EncodedWeights.h"
#include "KernelFamilies.h"
#include "RandomFloats.h"

#include "TensorKernels/CpuFeatures.h"
#include "TensorKernels/Half.h"
#include "TensorKernels/MatMul.h"
#include "TensorKernels/Participation.h"
#include "TensorKernels/QuantBlocks.h"
#include "TensorKernels/Quantization.h"
#include "TensorKernels/QuantizedRow.h"
#include "TensorKernels/ThreadPool.h"
#include "TensorKernels/VectorKernels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <sched.h>
#include <thread>
#include <vector>

namespace TensorKernels {

namespace {

// Rows of random blocks of a quantised type with plausible scales and offsets.
std::vector<std::uint8_t> randomBlocks(WeightType type, std::size_t rows, std::size_t cols, unsigned seed)
{
    // The engine gives the same sequence for a seed on each run, so a failure can be repeated.
    std::mt19937 generator(seed);
    std::vector<std::uint8_t> bytes(WeightTypeInfo::rowBytes(type, cols) * rows);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(generator());
    const std::size_t blockBytes = WeightTypeInfo::blockBytes(type);
    for (std::size_t at = 0; at < bytes.size(); at += blockBytes) {
        // Random bytes read as a half could be an infinity or a NaN, so the first two bytes of a
        // block are replaced by a scale from 0.01 to 0.07. With 34-byte blocks the second starts
        // at 34, and 34 % 7 + 1 = 7 gives it 0.07.
        const std::uint16_t d = Half::fromFloat(0.01f * static_cast<float>(at % 7 + 1));
        std::memcpy(bytes.data() + at, &d, 2);
        // In these two types an offset follows the scale. In the others the same bytes belong to
        // the block's packed bits or quants and stay random.
        if (type == WeightType::Q4_1 || type == WeightType::Q5_1) {
            const std::uint16_t m = Half::fromFloat(-0.05f);
            std::memcpy(bytes.data() + at + 2, &m, 2);
        }
    }
    return bytes;
}

// What the integer path computes, in double: the weights less their offsets times the
// input rounded to 8 bits per block, plus each block's offset times its exact sum.
double roundedProduct(WeightType type, const std::uint8_t* row, const float* weights, const QuantizedRow& x)
{
    constexpr std::size_t block = QuantBlocks::weights;
    const bool offset = type == WeightType::Q4_1 || type == WeightType::Q5_1;
    double sum = 0.0;
    // A remainder shorter than a block would be left out of the sum, so callers pass rows whose
    // length is a multiple of the block.
    for (std::size_t b = 0; b < x.size() / block; ++b) {
        std::uint16_t mh = 0;
        if (offset)
            std::memcpy(&mh, row + b * WeightTypeInfo::blockBytes(type) + 2, 2);
        const double m = offset ? Half::toFloat(mh) : 0.0;
        // A weight is offset plus scaled integer, so taking m away leaves the part that the
        // integer product covers. Quant times scale is the input as rounded: a quant of -127 with
        // scale 9/127 stands for -9.
        for (std::size_t j = b * block; j < (b + 1) * block; ++j)
            sum += (weights[j] - m) * x.quants()[j] * x.scales()[b];
        // The offset is the same for the whole block and can be taken out of the sum: m * x[0] + m
        // * x[1] + ... is m times the block's sum, which brings no rounding of the input with it.
        sum += m * x.sums()[b];
    }
    return sum;
}

// Yields until done() holds, for at most five seconds; returns done(). A task holds its
// thread with it until the pool's other threads have got as far.
template <typename Done> bool yieldUntil(Done done)
{
    // A steady clock keeps the limit right when the system time is changed. The limit turns a
    // thread that does not turn up into a failed check instead of a test that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // The condition is asked again, so one that comes true just as the time runs out still counts.
    // As it is called more than once, it must have no side effects and must stay true once it is.
    return done();
}

} // namespace

TEST(Half, RoundTripsEveryHalfAndRoundsToNearestEven)
{
    // The counter is wider than 16 bits because a 16-bit one would wrap from 0xffff to 0 and the
    // loop would not end. Comparing bit patterns also tells -0 from +0.
    for (std::uint32_t h = 0; h < 0x10000u; ++h) {
        const float f = Half::toFloat(static_cast<std::uint16_t>(h));
        // A NaN has many bit patterns, and which of them comes back is not part of the check.
        if (std::isnan(f))
            continue;
        ASSERT_EQ(Half::fromFloat(f), h) << h;
    }
    // 65504 is the largest finite half; 65520 lies midway to the next step, 65536, and goes to
    // infinity. The last four are ties that go to the even pattern: 2^-25 is half the smallest
    // subnormal and becomes 0, 1 + 2^-11 lies between 0x3c00 and 0x3c01 and goes down, 1 + 3 *
    // 2^-11 lies between 0x3c01 and 0x3c02 and goes up, and 3 * 2^-25 is one and a half subnormal
    // steps and becomes 2.
    const std::pair<float, std::uint16_t> cases[] = {
        {1.0f, 0x3c00},
        {-2.0f, 0xc000},
        {65504.0f, 0x7bff},
        {65520.0f, 0x7c00},
        {1e-8f, 0x0000},
        {std::ldexp(1.0f, -24), 0x0001},
        {std::ldexp(1.0f, -25), 0x0000},
        {1.0f + std::ldexp(1.0f, -11), 0x3c00},
        {1.0f + 3 * std::ldexp(1.0f, -11), 0x3c02},
        {std::ldexp(3.0f, -25), 0x0002},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(Half::fromFloat(value), expected) << value;
}

TEST_P(BothKernels, BlocksDequantiseAsTheFormatDefines)
{
    // d = 0.5 and m = -1 as binary16; qh has the fifth bit of elements 0, 17 and 31.
    const std::uint16_t d = 0x3800, m = 0xbc00;
    const std::uint32_t qh = (1u << 0) | (1u << 17) | (1u << 31);
    std::uint8_t nibbles[16];
    // The low half counts up and the high half counts down, so swapped halves show. Byte 1 is
    // 0xe1: element 1 is 1 and element 17 is 14.
    for (int j = 0; j < 16; ++j)
        nibbles[j] = static_cast<std::uint8_t>((j & 0x0f) | ((15 - j) << 4));
    // The sixteen low halves are elements 0 to 15 and the sixteen high halves are elements 16 to
    // 31; they are not interleaved in pairs.
    auto nibble = [&](int i) { return i < 16 ? (nibbles[i] & 0x0f) : (nibbles[i - 16] >> 4); };
    auto fifth = [&](int i) { return static_cast<int>((qh >> i) & 1u) << 4; };

    // The sizes are the sums of the fields: 2 bytes of scale, 2 of offset for the _1 types, 4 of
    // fifth bits for the Q5 types, then 32 bytes of quants or 16 of nibbles. Q5_1 has them all: 2
    // + 2 + 4 + 16 = 24.
    std::vector<std::uint8_t> q8(34), q40(18), q41(20), q50(22), q51(24);
    std::memcpy(q8.data(), &d, 2);
    // The quants run from -128 to 120 in steps of 8, so the lowest byte value is covered as well.
    for (int j = 0; j < 32; ++j)
        q8[2 + j] = static_cast<std::uint8_t>(static_cast<std::int8_t>(j * 8 - 128));
    std::memcpy(q40.data(), &d, 2);
    std::memcpy(q40.data() + 2, nibbles, 16);
    std::memcpy(q41.data(), &d, 2);
    std::memcpy(q41.data() + 2, &m, 2);
    std::memcpy(q41.data() + 4, nibbles, 16);
    std::memcpy(q50.data(), &d, 2);
    std::memcpy(q50.data() + 2, &qh, 4);
    std::memcpy(q50.data() + 6, nibbles, 16);
    std::memcpy(q51.data(), &d, 2);
    std::memcpy(q51.data() + 2, &m, 2);
    std::memcpy(q51.data() + 4, &qh, 4);
    std::memcpy(q51.data() + 8, nibbles, 16);

    // Element 17 has nibble 14 and its fifth bit set, so Q4_0 gives (14 - 8) * 0.5 = 3, Q4_1 gives
    // 7 - 1 = 6, Q5_0 gives (14 + 16 - 16) * 0.5 = 7 and Q5_1 gives 30 * 0.5 - 1 = 14.
    struct Case {
        WeightType type;
        const std::vector<std::uint8_t>& block;
        std::function<float(int)> expected;
    } cases[] = {
        {WeightType::Q8_0, q8, [](int i) { return (i * 8 - 128) * 0.5f; }},
        {WeightType::Q4_0, q40, [&](int i) { return (nibble(i) - 8) * 0.5f; }},
        {WeightType::Q4_1, q41, [&](int i) { return nibble(i) * 0.5f - 1.0f; }},
        {WeightType::Q5_0, q50, [&](int i) { return (nibble(i) + fifth(i) - 16) * 0.5f; }},
        {WeightType::Q5_1, q51, [&](int i) { return (nibble(i) + fifth(i)) * 0.5f - 1.0f; }},
    };
    for (const Case& c : cases) {
        float out[32];
        Quantization::dequantize(c.type, c.block.data(), out, 32);
        // Equality without a tolerance is right here: the values are small multiples of one half,
        // which a float holds exactly.
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(out[i], c.expected(i)) << WeightTypeInfo::name(c.type) << " element " << i;
    }
}

TEST(Quantization, Q8_0QuantiserScalesByTheLargestMagnitude)
{
    // Signs alternate and magnitudes grow, so the largest magnitude of both blocks is a negative
    // value: -3.1 at element 31 and -6.3 at element 63. A quantiser that looked for the largest
    // signed value would choose 3.0 and 6.2.
    std::vector<float> values(64);
    for (int i = 0; i < 64; ++i)
        values[i] = (i % 2 ? -1.0f : 1.0f) * static_cast<float>(i) / 10.0f;
    const auto blocks = Quantization::quantizeQ8_0(values.data(), values.size());
    // Two blocks of 32 elements take 2 * (2 + 32) bytes.
    ASSERT_EQ(blocks.size(), 68u);
    EXPECT_EQ(static_cast<std::int8_t>(blocks[34 + 2 + 31]), -127); // element 63, the largest
    std::vector<float> back(64);
    Quantization::dequantize(WeightType::Q8_0, blocks.data(), back.data(), 64);
    // The limit is a little over half a step of the second block, 6.3 / 127. The first block has
    // the smaller maximum and so the finer step, and the same limit covers it.
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(back[i], values[i], 6.3f / 127.0f * 0.51f);
}

TEST_P(BothKernels, DotProductsMatchADoubleReference)
{
    for (WeightType type : {WeightType::F32, WeightType::F16, WeightType::Q8_0}) {
        for (std::size_t n : {32u, 96u, 1280u}) {
            const auto weights = randomFloats(n, 1);
            const auto x = randomFloats(n, 2);
            const auto bytes = encode(type, weights);
            std::vector<float> exact(n);
            // The reference uses the weights as stored, after encoding, so the difference measured
            // is that of the dot product alone.
            Quantization::dequantize(type, bytes.data(), exact.data(), n);
            double expected = 0.0;
            for (std::size_t i = 0; i < n; ++i)
                expected += static_cast<double>(exact[i]) * x[i];
            // Rounding errors of either sign partly cancel, so the allowance grows with the square
            // root of the length: about 5.7e-4 for 32 elements and 3.6e-3 for 1280.
            EXPECT_NEAR(VectorKernels::dot(type, bytes.data(), x.data(), n), expected, 1e-4 * std::sqrt(double(n)))
                << WeightTypeInfo::name(type) << " n=" << n;
        }
    }
    // A length of 19 is no multiple of 4, 8 or 16, so elements are left over after whole vectors.
    // The row is multiplied by itself, which makes the expected value a sum of squares with
    // nothing to cancel.
    const auto odd = randomFloats(19, 3);
    std::vector<std::uint8_t> oddBytes(19 * 4);
    std::memcpy(oddBytes.data(), odd.data(), oddBytes.size());
    double expected = 0.0;
    for (float v : odd)
        expected += double(v) * v;
    EXPECT_NEAR(VectorKernels::dot(WeightType::F32, oddBytes.data(), odd.data(), 19), expected, 1e-4);
}

TEST_P(BothKernels, QuantizedRowsRoundEachBlockByItsLargestValue)
{
    auto x = randomFloats(96, 21);
    std::fill(x.begin() + 32, x.begin() + 64, 0.0f); // an all-zero block
    // Puts a large negative value into the third block, elements 64 to 95. The checks below count
    // on its being the largest there: the scale is then 9 / 127 and the quant of -9 is -127.
    x[70] = -9.0f;
    QuantizedRow q;
    q.quantize(x.data(), x.size());
    ASSERT_EQ(q.size(), 96u);
    // A block of zeros has no largest magnitude to divide by. Its scale is zero, and the
    // expectation below uses zero for the reciprocal too, so its quants must be zero.
    EXPECT_EQ(q.scales()[1], 0.0f);
    EXPECT_EQ(q.quants()[70], -127);
    EXPECT_FLOAT_EQ(q.scales()[2], 9.0f / 127.0f);
    for (std::size_t b = 0; b < 3; ++b) {
        double sum = 0.0;
        for (std::size_t j = b * 32; j < (b + 1) * 32; ++j) {
            sum += x[j];
            // The expectation multiplies by the reciprocal instead of dividing by the scale. The
            // two can differ in the last bit, which next to a half changes the integer.
            EXPECT_EQ(q.quants()[j],
                      static_cast<int>(std::nearbyint(x[j] * (q.scales()[b] ? 1.0f / q.scales()[b] : 0.0f))))
                << j;
        }
        // The two sums differ in kind: sums() adds the float input and so needs a tolerance, while
        // quantSums() adds the rounded integers and must match exactly.
        EXPECT_NEAR(q.sums()[b], sum, 1e-5);
        EXPECT_EQ(q.quantSums()[b], std::accumulate(q.quants() + b * 32, q.quants() + (b + 1) * 32, 0)) << b;
    }
}

TEST_P(BothKernels, ARowQuantisedInPartsEqualsTheRowQuantisedWhole)
{
    const auto x = randomFloats(256, 25, 2.0f);
    QuantizedRow whole;
    whole.quantize(x.data(), x.size());
    // The row gets its full size before a part is written, so a part can be placed at its own
    // offset whatever is still to come.
    QuantizedRow parts(x.size());
    // Out of order, as the threads that compute the parts finish them.
    for (const auto& [first, n] : {std::pair<std::size_t, std::size_t>{160, 96}, {0, 64}, {64, 32}, {96, 64}})
        parts.quantize(x.data(), first, n);
    ASSERT_EQ(parts.size(), whole.size());
    // Starts and lengths are multiples of 32, so no block is split between parts, and the four
    // parts cover 0 to 256 without overlap. A block's results depend on its own 32 values alone,
    // hence equality to the bit, float sums included.
    EXPECT_TRUE(std::equal(whole.quants(), whole.quants() + 256, parts.quants()));
    EXPECT_TRUE(std::equal(whole.scales(), whole.scales() + 8, parts.scales()));
    EXPECT_TRUE(std::equal(whole.sums(), whole.sums() + 8, parts.sums()));
    EXPECT_TRUE(std::equal(whole.quantSums(), whole.quantSums() + 8, parts.quantSums()));
}

TEST_P(BothKernels, IntegerDotsAreTheProductWithTheRoundedRow)
{
    for (WeightType type : {WeightType::Q8_0, WeightType::Q4_0, WeightType::Q4_1, WeightType::Q5_0, WeightType::Q5_1}) {
        for (std::size_t n : {32u, 224u, 1280u}) {
            const auto bytes = randomBlocks(type, 1, n, 22);
            std::vector<float> weights(n);
            Quantization::dequantize(type, bytes.data(), weights.data(), n);
            const auto x = randomFloats(n, 23);
            QuantizedRow q;
            q.quantize(x.data(), n);
            // This overload takes the rounded row. It is checked first against the same rounding
            // done in double, with a tight limit, and then against the unrounded input with a
            // limit that allows for the rounding.
            const float dot = VectorKernels::dot(type, bytes.data(), q);
            EXPECT_NEAR(dot, roundedProduct(type, bytes.data(), weights.data(), q), 1e-5 * std::sqrt(double(n)))
                << WeightTypeInfo::name(type) << " n=" << n;
            // Against the float input, the error is at most half a step of each block's rounding.
            double exact = 0.0, bound = 1e-5 * std::sqrt(double(n));
            for (std::size_t j = 0; j < n; ++j) {
                exact += double(weights[j]) * x[j];
                // Rounding moves an input by at most half a scale, and that error is multiplied by
                // the weight less its offset. With an offset of -0.05 that factor is at most
                // |weight| + 0.05, which is where the second term comes from. Types without an
                // offset just get a little more room.
                bound += std::fabs(weights[j]) * q.scales()[j / 32] / 2 + 0.05 * q.scales()[j / 32] / 2;
            }
            EXPECT_NEAR(dot, exact, bound) << WeightTypeInfo::name(type) << " n=" << n;
        }
    }
}

// Runs of Q8_0 rows through the widest kernel the machine has, AVX2 and the portable one.
// With unit scales every product and sum is an integer a float holds exactly, so all three
// must give the exact integer dot products, whatever order they add in; the weights take
// the whole byte range, -128 included, and the activations reach both ends of theirs.
TEST(VectorKernels, Q8_0RowsGiveTheExactIntegerProductOnEveryKernel)
{
    constexpr std::uint16_t one = 0x3c00;
    std::mt19937 generator(31);
    // One block, an odd and an even count of blocks, and widths of the models.
    for (const std::size_t blocks : {1u, 2u, 3u, 17u, 24u, 40u, 41u}) {
        const std::size_t cols = 32 * blocks, rows = 7, rowBytes = 34 * blocks;
        std::vector<std::uint8_t> bytes(rows * rowBytes);
        // The bytes are filled at random first and the scales written over them after; the other
        // way round the scales would be lost.
        for (std::size_t at = 0; at < bytes.size(); ++at)
            bytes[at] = static_cast<std::uint8_t>(generator());
        for (std::size_t at = 0; at < bytes.size(); at += 34)
            std::memcpy(bytes.data() + at, &one, 2);
        std::vector<float> x(cols);
        // The remainder of 255 lies in 0 to 254, so the inputs are whole numbers from -127 to 127.
        for (std::size_t j = 0; j < cols; ++j)
            x[j] = static_cast<float>(static_cast<int>(generator() % 255) - 127);
        // A largest magnitude of 127 gives the scale 127 / 127 = 1, so the quants equal the
        // inputs. The position moves on by one from block to block, which puts the extreme value
        // into different vector lanes, and the sign alternates.
        for (std::size_t b = 0; b < blocks; ++b)
            x[32 * b + b % 32] = b % 2 ? -127.0f : 127.0f; // a scale of exactly one
        QuantizedRow q;
        q.quantize(x.data(), cols);
        std::vector<float> expected(rows);
        for (std::size_t r = 0; r < rows; ++r) {
            std::int64_t sum = 0;
            // Steps over the two scale bytes in front of each 32 quants: element 33 is in the
            // second block, at byte 34 + 2 + 1 = 37 of its row.
            for (std::size_t j = 0; j < cols; ++j)
                sum += static_cast<std::int8_t>(bytes[r * rowBytes + j / 32 * 34 + 2 + j % 32]) * q.quants()[j];
            expected[r] = static_cast<float>(sum);
        }
        for (const auto kernels :
             {CpuFeatures::Kernels::avx512Vnni, CpuFeatures::Kernels::avx2, CpuFeatures::Kernels::portable}) {
            CpuFeatures::holdTo(kernels);
            std::vector<float> out(rows);
            // This overload multiplies several rows by one input, stepping rowBytes from row to
            // row. Seven rows are an odd count, so a kernel that takes rows in pairs or fours has
            // some left over.
            VectorKernels::dot(WeightType::Q8_0, bytes.data(), rowBytes, rows, q, out.data());
            EXPECT_EQ(out, expected) << "blocks=" << blocks << " kernels=" << static_cast<int>(kernels);
        }
        // The hold would otherwise stay for the tests that follow. The check above is an EXPECT,
        // which does not leave the function, so this line is reached after a mismatch too.
        CpuFeatures::holdTo(CpuFeatures::Kernels::avx512Vnni);
    }
}

TEST(QuantizedRow, Avx2AndPortableQuantisersAgree)
{
    // Without AVX2 both runs would use the portable code and the comparison would prove nothing.
    if (!CpuFeatures::hasAvx2())
        GTEST_SKIP() << "no AVX2 on this machine";
    const auto x = randomFloats(1280, 24, 3.0f);
    QuantizedRow fast, portable;
    // Runs before the hold is set, so it uses the widest code the machine offers.
    fast.quantize(x.data(), x.size());
    CpuFeatures::holdTo(CpuFeatures::Kernels::portable);
    portable.quantize(x.data(), x.size());
    CpuFeatures::holdTo(CpuFeatures::Kernels::avx512Vnni);
    // Integers and scales must agree exactly, since a product may mix rows from either quantiser.
    // The float sums below get a tolerance because adding in another order rounds differently.
    EXPECT_TRUE(std::equal(fast.quants(), fast.quants() + 1280, portable.quants()));
    EXPECT_TRUE(std::equal(fast.scales(), fast.scales() + 40, portable.scales()));
    EXPECT_TRUE(std::equal(fast.quantSums(), fast.quantSums() + 40, portable.quantSums()));
    for (std::size_t b = 0; b < 40; ++b)
        EXPECT_NEAR(fast.sums()[b], portable.sums()[b], 1e-4);
}

TEST_P(BothKernels, SoftmaxMatchesTheDefinition)
{
    // With 37 elements, five are left over after vectors of 8 or of 16.
    auto x = randomFloats(37, 4, 20.0f);
    x[5] = -1e30f; // a masked entry becomes zero weight
    std::vector<double> expected(x.size());
    double maximum = -1e300, sum = 0.0;
    for (float v : x)
        maximum = std::max(maximum, double(v));
    // Taking the maximum away keeps the exponentials at or below 1, so none overflows, and leaves
    // the quotient unchanged because the factor cancels between an element and the sum. The masked
    // entry underflows to zero.
    for (std::size_t i = 0; i < x.size(); ++i)
        sum += expected[i] = std::exp(double(x[i]) - maximum);
    VectorKernels::softmax(x.data(), x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(x[i], expected[i] / sum, 1e-6) << i;
}

// The parameter says whether the portable code is wanted. The names become the ends of the test
// names, so a failure shows the kernel without decoding true or false.
INSTANTIATE_TEST_SUITE_P(Kernels, BothKernels, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Portable" : "Avx2"; });

TEST(VectorKernels, GeluIsTheErfFormOnEveryFamily)
{
    // The sweep goes beyond -10 and 10 on both sides, so the range of the table and the regions
    // outside it are both covered.
    std::vector<float> x;
    for (float v = -12.0f; v <= 12.0f; v += 0.0137f)
        x.push_back(v);
    // The ends of the table, NaN and infinities among whole vectors, and a tail.
    for (float v : {-10.0f, 10.0f, std::nanf(""), -INFINITY, INFINITY, 9.99999f, -9.99999f, 0.0f, 1.0f, 2.0f, 3.0f})
        x.push_back(v);
    for (const CpuFeatures::Kernels kernels : kernelFamilies()) {
        // The kernel overwrites its argument, so it gets a copy; x is still needed for the
        // expected values and for the next family.
        auto y = x;
        CpuFeatures::holdTo(kernels);
        VectorKernels::gelu(y.data(), y.size());
        CpuFeatures::holdTo(CpuFeatures::Kernels::avx512Vnni);
        for (std::size_t i = 0; i < x.size(); ++i) {
            // These inputs are handled apart because the formula cannot give the wanted result: a
            // NaN would stay NaN, and minus infinity times 1 + erf(-infinity) is infinity times
            // zero, which is NaN as well. The kernel has to return 0 for both.
            if (std::isnan(x[i]))
                EXPECT_EQ(y[i], 0.0f) << nameOf(kernels);
            else if (std::isinf(x[i]))
                EXPECT_EQ(y[i], x[i] > 0 ? x[i] : 0.0f) << nameOf(kernels);
            else
                EXPECT_NEAR(y[i], 0.5 * x[i] * (1.0 + std::erf(x[i] / std::sqrt(2.0))), 2e-6)
                    << x[i] << " " << nameOf(kernels);
        }
    }
}

TEST_P(BothKernels, LayerNormNormalisesThenScales)
{
    const float x[4] = {1, 2, 3, 4}, gamma[4] = {1, 1, 2, 2}, beta[4] = {0, 0, 0, 1};
    float out[4];
    VectorKernels::layerNorm(x, 4, gamma, beta, 0.0f, out);
    // The mean of 1 to 4 is 2.5 and the variance (2.25 + 0.25 + 0.25 + 2.25) / 4 = 1.25, divided
    // by the count and not by the count less one. Element 3 is then 1.5 * s * 2 + 1 = 3 * s + 1.
    const float s = 1.0f / std::sqrt(1.25f);
    EXPECT_NEAR(out[0], -1.5f * s, 1e-6);
    EXPECT_NEAR(out[1], -0.5f * s, 1e-6);
    EXPECT_NEAR(out[2], 1.0f * s, 1e-6);
    EXPECT_NEAR(out[3], 3.0f * s + 1.0f, 1e-6);

    // A row far from zero with a length that leaves a rest after the vectors.
    const std::size_t n = 1283;
    // With a mean near 40 that is large beside the spread, a variance taken as the difference of
    // two large sums would lose digits in float. 1283 leaves three elements after vectors of 8 or
    // 16.
    auto row = randomFloats(n, 7, 3.0f);
    for (float& v : row)
        v += 40.0f;
    const auto g = randomFloats(n, 8), b = randomFloats(n, 9);
    double mean = 0.0, variance = 0.0;
    for (float v : row)
        mean += v;
    mean /= n;
    for (float v : row)
        variance += (v - mean) * (v - mean);
    // The small constant is added to the variance inside the root, which keeps the scale finite
    // for a row of equal values.
    const double scale = 1.0 / std::sqrt(variance / n + 1e-5);
    std::vector<float> normed(n);
    VectorKernels::layerNorm(row.data(), n, g.data(), b.data(), 1e-5f, normed.data());
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_NEAR(normed[i], (row[i] - mean) * scale * g[i] + b[i], 1e-4) << i;
}

TEST(MatMul, BothPathsMatchTheNaiveProductForEveryType)
{
    ThreadPool pool(3);
    const std::size_t rows = 300, cols = 64;
    const auto weights = randomFloats(rows * cols, 5);
    const auto bias = randomFloats(rows, 6);
    for (WeightType type : {WeightType::F32, WeightType::F16, WeightType::Q8_0}) {
        const auto bytes = encode(type, weights);
        const WeightMatrix w{type, bytes.data(), rows, cols};
        std::vector<float> exact(rows * cols);
        Quantization::dequantize(type, bytes.data(), exact.data(), exact.size());
        // The counts of input rows run from a single one to many, so that both ways of multiplying
        // are used, with odd and even counts among them.
        for (std::size_t m : {1u, 4u, 7u, 8u, 700u}) {
            const auto x = randomFloats(m * cols, 7);
            std::vector<float> y(m * rows);
            MatMul::multiply(pool, x.data(), m, w, bias.data(), y.data());
            // Q8_0 weights meet the input rounded to 8 bits per block, in integer products.
            const bool rounded = type == WeightType::Q8_0;
            for (std::size_t i = 0; i < m; ++i) {
                QuantizedRow q;
                q.quantize(x.data() + i * cols, cols);
                for (std::size_t r = 0; r < rows; ++r) {
                    // Output row i holds input row i times each weight row, so y has m rows of as
                    // many values as there are weight rows, and the bias belongs to the weight
                    // row.
                    double expected = bias[r];
                    // For Q8_0 the input is rounded whatever m is, so the reference is too. F32
                    // and F16 weights are compared with the plain product.
                    if (rounded)
                        expected += roundedProduct(type, w.row(r), exact.data() + r * cols, q);
                    else
                        for (std::size_t c = 0; c < cols; ++c)
                            expected += double(exact[r * cols + c]) * x[i * cols + c];
                    ASSERT_NEAR(y[i * rows + r], expected, 1e-3) << WeightTypeInfo::name(type) << " m=" << m;
                }
            }
        }
    }
}

TEST(MatMul, NibbleFormatsMultiplyInIntegersOrThroughDequantisation)
{
    ThreadPool pool(2);
    const std::size_t rows = 40, cols = 64;
    for (WeightType type : {WeightType::Q4_0, WeightType::Q4_1, WeightType::Q5_0, WeightType::Q5_1}) {
        const auto bytes = randomBlocks(type, rows, cols, 12);
        const WeightMatrix w{type, bytes.data(), rows, cols};
        std::vector<float> exact(rows * cols);
        Quantization::dequantize(type, bytes.data(), exact.data(), exact.size());
        for (std::size_t m : {1u, 9u}) {
            const auto x = randomFloats(m * cols, 13);
            std::vector<float> y(m * rows);
            MatMul::multiply(pool, x.data(), m, w, nullptr, y.data());
            for (std::size_t i = 0; i < m; ++i) {
                QuantizedRow q;
                q.quantize(x.data() + i * cols, cols);
                for (std::size_t r = 0; r < rows; ++r) {
                    double expected = 0.0;
                    // A single input row is multiplied in integers and so carries the rounding of
                    // the input. With nine rows the weights are decoded to floats and the input is
                    // used unrounded, so the reference changes with m.
                    if (m == 1)
                        expected = roundedProduct(type, w.row(r), exact.data() + r * cols, q);
                    else
                        for (std::size_t c = 0; c < cols; ++c)
                            expected += double(exact[r * cols + c]) * x[i * cols + c];
                    ASSERT_NEAR(y[i * rows + r], expected, 1e-4) << WeightTypeInfo::name(type) << " m=" << m;
                }
            }
        }
    }
}

TEST(MatMul, SeveralProductsInOneJobEqualSeparateProducts)
{
    ThreadPool pool(3);
    const std::size_t cols = 64;
    const auto first = encode(WeightType::Q8_0, randomFloats(96 * cols, 8));
    const auto second = encode(WeightType::F16, randomFloats(200 * cols, 9));
    // The matrices differ in type and row count but have the same number of columns, as one input
    // feeds both.
    const WeightMatrix a{WeightType::Q8_0, first.data(), 96, cols}, b{WeightType::F16, second.data(), 200, cols};
    const auto bias = randomFloats(200, 10);
    for (std::size_t m : {1u, 300u}) {
        const auto x = randomFloats(m * cols, 11);
        std::vector<float> ya(m * 96), yb(m * 200), separateA(m * 96), separateB(m * 200);
        // The outputs are separate buffers, and a null bias adds nothing. Giving a bias to one
        // product alone shows if it leaks into the other.
        const MatMul::Product products[] = {{&a, nullptr, ya.data()}, {&b, bias.data(), yb.data()}};
        MatMul::multiply(pool, x.data(), m, products);
        MatMul::multiply(pool, x.data(), m, a, nullptr, separateA.data());
        MatMul::multiply(pool, x.data(), m, b, bias.data(), separateB.data());
        // Tile shapes differ between the two ways, so sgemm may round differently.
        for (std::size_t i = 0; i < ya.size(); ++i)
            ASSERT_NEAR(ya[i], separateA[i], 1e-4) << m;
        for (std::size_t i = 0; i < yb.size(); ++i)
            ASSERT_NEAR(yb[i], separateB[i], 1e-4) << m;
    }
}

// The step that writes the input (a layer norm, say) runs within the product's job: every
// row is written before any product reads it, on the few-row path and on the tiled one.
TEST(MatMul, APreparedInputIsWrittenWholeBeforeItIsMultiplied)
{
    ThreadPool pool(3);
    const std::size_t rows = 40, cols = 96;
    const auto source = randomFloats(300 * cols, 12);
    for (const WeightType type : {WeightType::Q8_0, WeightType::F16})
        for (std::size_t m : {5u, 300u}) {
            const auto bytes = encode(type, randomFloats(rows * cols, 13));
            const WeightMatrix w{type, bytes.data(), rows, cols};
            // NaN marks input that has not been written yet. A float product that reads such an
            // element gives NaN, which is equal to nothing, so the comparison below fails.
            std::vector<float> x(m * cols, NAN), prepared(m * rows), direct(m * rows);
            // Writes the rows it is asked for and no others, so separate ranges can be handled by
            // different threads without a lock.
            const auto halve = [&](std::size_t first, std::size_t count) {
                for (std::size_t j = first * cols; j < (first + count) * cols; ++j)
                    x[j] = 0.5f * source[j];
            };
            const MatMul::Product product{&w, nullptr, prepared.data()};
            MatMul::multiply(pool, x.data(), m, std::span<const MatMul::Product>(&product, 1), halve);
            // This has to come second: it reads the x that the prepared product has filled. Both
            // calls have the same single product and shape, so the results are compared without a
            // tolerance.
            MatMul::multiply(pool, x.data(), m, w, nullptr, direct.data());
            EXPECT_EQ(prepared, direct) << WeightTypeInfo::name(type) << " m=" << m;
        }
}

TEST(ThreadPool, ConcurrentCallersEachRunEveryItemOnce)
{
    ThreadPool pool(4);
    std::vector<std::vector<std::atomic<int>>> counts(3);
    // An atomic can be neither copied nor moved, so a vector of them is built at its full size and
    // then moved in as a whole.
    for (auto& c : counts)
        c = std::vector<std::atomic<int>>(1000);
    std::vector<std::thread> callers;
    // The caller's number is captured by value because the loop variable changes, and is gone,
    // while the threads run. Each caller counts in a vector of its own, so work mixed up between
    // jobs shows as a count other than 1.
    for (int c = 0; c < 3; ++c)
        callers.emplace_back([&, c] { pool.parallelFor(1000, [&](std::size_t i) { ++counts[c][i]; }); });
    for (auto& t : callers)
        t.join();
    for (auto& c : counts)
        for (auto& n : c)
            ASSERT_EQ(n.load(), 1);

    // An exception thrown in an item has to reach the caller of parallelFor, whichever thread ran
    // that item.
    EXPECT_THROW(pool.parallelFor(10,
                                  [](std::size_t i) {
                                      if (i == 7)
                                          throw std::runtime_error("x");
                                  }),
                 std::runtime_error);
}

TEST(ThreadPool, ADefaultPoolHasOneThreadPerCoreTheProcessMayRunOn)
{
    // Affinity belongs to a thread: a thread of its own is confined, the test's stays free.
    int confinedSize = 0;
    std::thread confined([&] {
        cpu_set_t allowed;
        // An ASSERT inside the lambda leaves the lambda alone. confinedSize then stays 0 and the
        // check after the join fails too.
        ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
        int first = 0;
        // The first permitted core need not be core 0, for example in a container. The search ends
        // because a running thread has at least one core it may use.
        while (!CPU_ISSET(first, &allowed))
            ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        // The pool is created after the affinity has been narrowed, on the same thread, so its
        // default size has to follow the narrowed set.
        confinedSize = ThreadPool().size();
    });
    // The join must come before confinedSize is read, since the variable is not atomic.
    confined.join();
    EXPECT_EQ(confinedSize, 1);
    EXPECT_GE(ThreadPool().size(), 1);
}

TEST(ThreadPool, PhasesRunInOrderWithTheirAfterStepsBetween)
{
    // Phases with fewer items than threads and none at all; repeated, so that threads that
    // find a phase over before they ran an item of it come about.
    const std::vector<std::size_t> counts = {64, 1, 0, 3, 57, 2};
    const int phaseCount = static_cast<int>(counts.size());
    for (int threads : {1, 4, 8}) {
        ThreadPool pool(threads);
        // The pool is reused while the counters are made anew, so whatever a job left behind in
        // the pool would disturb the next one.
        for (int repetition = 0; repetition < 200; ++repetition) {
            std::vector<std::atomic<std::size_t>> completed(counts.size());
            std::vector<std::atomic<bool>> afterRan(counts.size());
            std::atomic<bool> outOfOrder{false};
            // Before any item or after step of phase p, every earlier phase is complete.
            const auto earlierComplete = [&](int p) {
                // For p = 0 nothing is checked. For phase 3 the empty phase 2 has to show 0 items
                // completed and its after step done, so a phase without items may not lose that
                // step.
                for (int q = 0; q < p; ++q)
                    if (completed[q].load() != counts[q] || !afterRan[q].load())
                        return false;
                return true;
            };
            std::vector<ThreadPool::Phase> phases;
            for (int p = 0; p < phaseCount; ++p)
                phases.push_back({counts[p],
                                  [&, p](std::size_t) {
                                      // An item that finds its own phase's after step already done
                                      // has run too late. The flag is atomic as several threads
                                      // may set it.
                                      if (!earlierComplete(p) || afterRan[p].load())
                                          outOfOrder = true;
                                      ++completed[p];
                                  },
                                  [&, p] {
                                      // The exchange returns the old value, so a second run of the
                                      // same after step is caught as well.
                                      if (!earlierComplete(p) || completed[p].load() != counts[p]
                                          || afterRan[p].exchange(true))
                                          outOfOrder = true;
                                  },
                                  {}});
            pool.run(phases);
            ASSERT_FALSE(outOfOrder) << threads;
            for (int p = 0; p < phaseCount; ++p)
                ASSERT_TRUE(afterRan[p].load()) << threads << " phase " << p;
        }
    }
}

TEST(ThreadPool, ThreadsWaitingForAPhaseReadAheadWhatTheirShareOfItWillStream)
{
    // The first phase's item 0 holds the phase open until a waiting thread has read ahead.
    constexpr std::size_t items = 8;
    // Each of the eight items stands for 64 KiB of its own.
    std::vector<std::uint8_t> weights(items * 64 * 1024, 1);
    std::atomic<int> readsCalls{0};
    std::atomic<bool> itemOutOfRange{false};
    std::atomic<bool> sawReadAhead{false};
    std::atomic<std::size_t> ran{0};
    const std::vector<ThreadPool::Phase> phases = {
        {4,
         [&](std::size_t item) {
             // While item 0 waits here, the other threads run out of items in this phase and have
             // time to read ahead for the next. If none does, the wait ends after five seconds and
             // leaves the flag false.
             if (item == 0)
                 sawReadAhead = yieldUntil([&] { return readsCalls.load() > 0; });
         },
         {},
         {}},
        {items,
         [&](std::size_t) { ++ran; },
         {},
         [&](std::size_t item) {
             // A wrong index is noted, and the remainder below keeps the span within the buffer,
             // so the test reports it instead of reading past the end: item 9 would get the bytes
             // of item 1.
             if (item >= items)
                 itemOutOfRange = true;
             ++readsCalls;
             return std::span<const std::uint8_t>(weights).subspan(item % items * 64 * 1024, 64 * 1024);
         }},
    };
    // The test depends on threads that wait beside the one held in item 0, so the pool is asked to
    // use all four.
    ThreadPool pool(4, ThreadPool::Sharing::AllThreads);
    pool.run(phases);
    EXPECT_TRUE(sawReadAhead.load());
    EXPECT_FALSE(itemOutOfRange.load());
    EXPECT_EQ(ran.load(), items);
}

TEST(ThreadPool, EachThreadStartsOnTheSameShareInEveryJob)
{
    // One item per thread, each held until all have started: no thread can take over
    // another's item, so each runs the item of its own share.
    constexpr std::size_t threads = 4;
    ThreadPool pool(static_cast<int>(threads), ThreadPool::Sharing::AllThreads);
    std::vector<std::thread::id> firstJob;
    for (int job = 0; job < 20; ++job) {
        std::vector<std::thread::id> ranOn(threads);
        std::atomic<std::size_t> started{0};
        pool.parallelFor(threads, [&](std::size_t item) {
            // Items write different elements, so no lock is needed.
            ranOn[item] = std::this_thread::get_id();
            ++started;
            yieldUntil([&] { return started.load() == threads; });
        });
        // The thread that calls parallelFor takes part in the job and has the first share.
        ASSERT_EQ(ranOn[0], std::this_thread::get_id()) << "job " << job;
        // The first job sets the pattern that the later ones must repeat, thread for thread.
        if (firstJob.empty())
            firstJob = ranOn;
        ASSERT_EQ(ranOn, firstJob) << "job " << job;
    }
}

TEST(ThreadPool, AFailingPhaseStillLetsTheRestRunAndReportsTheError)
{
    ThreadPool pool(3);
    std::atomic<int> ran{0};
    // The first phase fails in an item and the second in its after step. Both times the work goes
    // on, and of the two errors the earlier one is reported.
    const std::vector<ThreadPool::Phase> phases = {
        {5,
         [](std::size_t i) {
             if (i == 3)
                 throw std::runtime_error("first");
         },
         {},
         {}},
        {5, [&](std::size_t) { ++ran; }, [] { throw std::runtime_error("second"); }, {}},
        {2, [&](std::size_t) { ++ran; }, {}, {}},
    };
    try {
        pool.run(phases);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "first");
    }
    // Five items of the second phase and two of the third; the first phase does not count.
    EXPECT_EQ(ran.load(), 7);
}

TEST(ThreadPool, SleepingWorkersWakeForNewWork)
{
    ThreadPool pool(2, ThreadPool::Sharing::AllThreads);
    for (int round = 0; round < 3; ++round) {
        // Long enough for the idle worker to stop spinning and sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::atomic<int> started{0};
        bool bothRan = true;
        pool.parallelFor(2, [&](std::size_t) {
            // Neither item returns until both have started, which takes two threads. Had the
            // worker slept on, the caller would wait out the limit in its first item with started
            // at 1, and bothRan would become false.
            ++started;
            if (!yieldUntil([&] { return started.load() == 2; }))
                bothRan = false;
        });
        EXPECT_TRUE(bothRan) << "round " << round;
    }
}

TEST(ThreadPool, TakesPartWithAsManyThreadsAsOtherProgramsLeaveCoresFree)
{
    struct Case {
        int threads, cores;
        double busy, own; // in cores
        int expected;
    };
    // Other programs take busy less own, and the rest of the cores is free. That is rounded to the
    // nearest count and kept between 1 and the number of threads. In the last case others take 6.5
    // of 8 cores, and the 1.5 left are rounded to 2.
    const Case cases[] = {
        {8, 8, 7.9, 7.8, 8}, // a quiet machine
        {8, 8, 8.0, 4.0, 4}, // half the cores busy with other programs
        {8, 8, 7.9, 3.3, 3}, // others take 4.6 cores, which leaves 3.4
        {8, 8, 6.0, 6.2, 8}, // the pool's time counted a tick ahead of the cores'
        {8, 8, 8.0, 0.0, 1}, // every core busy: the caller alone
        {4, 8, 4.0, 0.0, 4}, // fewer threads than free cores
        {4, 8, 7.0, 0.5, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Participation::threadsBeside(c.threads, c.cores, c.busy, c.own), c.expected)
            << c.threads << " threads, " << c.cores << " cores, busy " << c.busy << ", own " << c.own;
}

TEST(ThreadPool, RunsEveryItemOnceWhileOtherThreadsKeepTheCoresBusyAndAfterwards)
{
    // Long enough for the pool to judge the load a few times, first with every core taken
    // by spinning threads, then with the cores free again.
    constexpr auto span = std::chrono::milliseconds(350);
    ThreadPool pool(4);
    const auto runJobsFor = [&pool](std::chrono::milliseconds length) {
        const auto end = std::chrono::steady_clock::now() + length;
        while (std::chrono::steady_clock::now() < end) {
            std::vector<std::atomic<int>> counts(64);
            pool.parallelFor(counts.size(), [&](std::size_t i) { ++counts[i]; });
            // A failing ASSERT leaves this lambda and not the test, so the spinning threads below
            // are still stopped and joined. Destroying a thread that has not been joined would end
            // the program.
            for (const auto& n : counts)
                ASSERT_EQ(n.load(), 1);
        }
    };
    {
        std::atomic<bool> stop{false};
        std::vector<std::thread> busy;
        // One spinning thread for each hardware thread keeps the cores contended while the pool
        // works.
        for (int i = 0; i < ThreadPool::hardwareThreads(); ++i)
            busy.emplace_back([&stop] {
                // Relaxed order is enough, as the flag hands over no other data.
                while (!stop.load(std::memory_order_relaxed))
                    CpuFeatures::spinPause();
            });
        runJobsFor(span);
        // Has to be set before the joins, which would otherwise wait forever.
        stop = true;
        for (auto& t : busy)
            t.join();
    }
    // The same pool goes on, so a change in the number of threads taking part must not lose or
    // repeat an item once the load has gone.
    runJobsFor(span);
}

} // namespace TensorKernels
