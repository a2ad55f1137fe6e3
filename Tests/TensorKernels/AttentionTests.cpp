/*
 * Checks the attention kernels against a plain double-precision calculation and against each
 * other. Queries, keys and values are laid out row by row, with the heads side by side within a
 * row; reference() or a second route through the kernels gives the expected output, compared
 * within a tolerance or exactly. The kernel family chosen with CpuFeatures::holdTo() is shared
 * state, so tests that narrow it set avx512Vnni again before they go on.
 */
#include "BothKernels.h"
#include "KernelFamilies.h"
#include "RandomFloats.h"

#include "TensorKernels/Attention.h"
#include "TensorKernels/HalfKeyValues.h"
#include "TensorKernels/ThreadPool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

namespace TensorKernels {

namespace {

// Attention straight from its definition, in double precision.
std::vector<double> reference(const std::vector<float>& q, std::size_t queryCount, const std::vector<float>& k,
                              const std::vector<float>& v, std::size_t keyCount, const AttentionHeads& heads,
                              std::optional<std::size_t> causalOffset)
{
    const std::size_t hw = heads.headWidth, qw = heads.queryWidth(), kw = heads.keyValueWidth();
    // How many query heads share one key/value head: {8, 2, 16} gives 4, so query head 5 reads
    // key/value head 1. The division has to come out even.
    const std::size_t group = heads.queryHeads / heads.keyValueHeads;
    std::vector<double> out(queryCount * qw, 0.0);
    for (std::size_t h = 0; h < heads.queryHeads; ++h) {
        const std::size_t kh = h / group;
        for (std::size_t i = 0; i < queryCount; ++i) {
            // A causal query i sees the keys up to offset + i. With offset 7 and 10 keys, three
            // queries see 8, 9 and 10 of them; the minimum keeps the count within the keys there
            // are.
            const std::size_t seen = causalOffset ? std::min(keyCount, *causalOffset + i + 1) : keyCount;
            std::vector<double> scores(seen);
            double maximum = -1e300, sum = 0.0;
            for (std::size_t j = 0; j < seen; ++j) {
                double s = 0.0;
                for (std::size_t c = 0; c < hw; ++c)
                    s += double(q[i * qw + h * hw + c]) * k[j * kw + kh * hw + c];
                scores[j] = s / std::sqrt(double(hw));
                maximum = std::max(maximum, scores[j]);
            }
            // Replaces each score by its softmax weight before division. Taking off the maximum
            // makes the largest exponent 0, so exp() cannot overflow and the sum is at least 1,
            // while the quotients stay the same.
            for (double& s : scores)
                sum += s = std::exp(s - maximum);
            for (std::size_t j = 0; j < seen; ++j)
                for (std::size_t c = 0; c < hw; ++c)
                    out[i * qw + h * hw + c] += scores[j] / sum * v[j * kw + kh * hw + c];
        }
    }
    return out;
}

} // namespace

TEST(Attention, MatchesTheDefinitionForEveryHeadLayout)
{
    ThreadPool pool(3);
    // In the continuation rows the offset counts the keys cached before the first query, so offset
    // + queries equals keys: 7 + 3 = 10 and 30 + 40 = 70.
    const struct {
        const char* what;
        AttentionHeads heads;
        std::size_t queries;
        std::size_t keys;
        std::optional<std::size_t> causalOffset;
    } cases[] = {
        {"multi-head, unmasked", {4, 4, 16}, 5, 9, std::nullopt},
        {"multi-head, one causal query at the end of a cache", {4, 4, 16}, 1, 12, 11},
        {"grouped, causal prompt", {8, 2, 16}, 7, 7, 0},
        {"grouped, causal continuation", {6, 3, 8}, 3, 10, 7},
        {"one key/value head for all", {4, 1, 32}, 2, 6, std::nullopt},
        {"grouped, causal prompt in blocks of queries", {8, 2, 64}, 300, 300, 0},
        {"multi-head, unmasked, in blocks of queries", {6, 6, 64}, 150, 150, std::nullopt},
        {"grouped, causal continuation in blocks", {4, 2, 32}, 40, 70, 30},
        {"a head width short of a vector, odd counts", {3, 3, 24}, 21, 37, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto q = randomFloats(c.queries * c.heads.queryWidth(), 1);
        const auto k = randomFloats(c.keys * c.heads.keyValueWidth(), 2);
        const auto v = randomFloats(c.keys * c.heads.keyValueWidth(), 3);
        const std::vector<double> expected = reference(q, c.queries, k, v, c.keys, c.heads, c.causalOffset);
        for (const CpuFeatures::Kernels kernels : kernelFamilies()) {
            // Filled with -7 so that a value the kernel leaves unwritten, or adds to instead of
            // setting, misses the expected result.
            std::vector<float> out(c.queries * c.heads.queryWidth(), -7.0f);
            CpuFeatures::holdTo(kernels);
            Attention::run(pool, q.data(), c.queries, k.data(), v.data(), c.keys, c.heads, c.causalOffset, out.data());
            // Set back before the comparison, because a failing ASSERT_NEAR leaves the test at
            // once and would carry the narrower family into later tests.
            CpuFeatures::holdTo(CpuFeatures::Kernels::avx512Vnni);
            for (std::size_t i = 0; i < out.size(); ++i)
                ASSERT_NEAR(out[i], expected[i], 1e-4) << c.what << ", " << nameOf(kernels) << " at " << i;
        }
    }
}

TEST(Attention, GroupedHeadsEqualMultiHeadWithSharedKeysAndValues)
{
    ThreadPool pool(2);
    const AttentionHeads grouped{6, 2, 8}, full{6, 6, 8};
    const std::size_t queries = 4, keys = 9;
    const auto q = randomFloats(queries * grouped.queryWidth(), 4);
    const auto k = randomFloats(keys * grouped.keyValueWidth(), 5);
    const auto v = randomFloats(keys * grouped.keyValueWidth(), 6);
    // Every key/value head repeated for the three query heads it serves.
    std::vector<float> kFull, vFull;
    for (std::size_t j = 0; j < keys; ++j)
        for (std::size_t h = 0; h < full.queryHeads; ++h)
            for (std::size_t c = 0; c < 8; ++c) {
                // h / 3 picks the source head: query heads 0 to 2 copy head 0 and 3 to 5 copy head
                // 1, so a row grows from 16 to 48 floats.
                kFull.push_back(k[j * grouped.keyValueWidth() + h / 3 * 8 + c]);
                vFull.push_back(v[j * grouped.keyValueWidth() + h / 3 * 8 + c]);
            }
    std::vector<float> a(queries * grouped.queryWidth()), b(a.size());
    // Offset 5 lets the four queries see 6, 7, 8 and 9 keys, so masked and full rows are both
    // covered.
    Attention::run(pool, q.data(), queries, k.data(), v.data(), keys, grouped, 5, a.data());
    Attention::run(pool, q.data(), queries, kFull.data(), vFull.data(), keys, full, 5, b.data());
    // Compared without tolerance: sharing a head must lead to the very same arithmetic as
    // repeating it.
    EXPECT_EQ(a, b);
}

TEST(Attention, OneQueryOfOneHeadEqualsTheWholeAttention)
{
    ThreadPool pool(1);
    const AttentionHeads heads{4, 4, 16};
    const std::size_t keys = 11;
    const auto q = randomFloats(heads.queryWidth(), 7);
    const auto k = randomFloats(keys * heads.keyValueWidth(), 8);
    const auto v = randomFloats(keys * heads.keyValueWidth(), 9);
    std::vector<float> whole(heads.queryWidth()), single(heads.queryWidth());
    // The offset keys - 1 lets the single query see all 11 keys. The mask hides nothing, which
    // makes the result comparable with oneQuery(), a call that takes no mask.
    Attention::run(pool, q.data(), 1, k.data(), v.data(), keys, heads, keys - 1, whole.data());
    for (std::size_t h = 0; h < heads.queryHeads; ++h)
        Attention::oneQuery(q.data() + h * 16, k.data() + h * 16, v.data() + h * 16, keys, heads.keyValueWidth(), 16,
                            single.data() + h * 16);
    for (std::size_t i = 0; i < whole.size(); ++i)
        EXPECT_NEAR(single[i], whole[i], 1e-5) << i;
}

TEST(Attention, AGroupOfQueriesSharingAKeyValueHeadEqualsEachQueryAloneOnThePortableKernels)
{
    // Head widths of 64 and more take the vector kernel's runs of 64 columns.
    const struct {
        std::size_t group, keys, headWidth;
    } cases[] = {{3, 13, 16}, {2, 37, 128}, {1, 5, 64}};
    for (const auto& c : cases) {
        const std::size_t stride = 3 * c.headWidth; // the group's head among others in the cache's rows
        const auto q = randomFloats(c.group * c.headWidth, 1);
        const auto k = randomFloats(c.keys * stride, 2);
        const auto v = randomFloats(c.keys * stride, 3);
        // Starts at the second of three heads in each row, so a kernel that got the stride or the
        // start wrong would read a neighbour's values.
        const std::size_t column = c.headWidth;
        std::vector<float> together(c.group * c.headWidth), alone(c.group * c.headWidth);
        Attention::queryGroup(q.data(), c.group, k.data() + column, v.data() + column, c.keys, stride, c.headWidth,
                              together.data());
        // Narrowed only after queryGroup() has run, so the group's result and the single queries
        // come from different families where the machine has vector kernels.
        CpuFeatures::holdTo(CpuFeatures::Kernels::portable);
        for (std::size_t h = 0; h < c.group; ++h)
            Attention::oneQuery(q.data() + h * c.headWidth, k.data() + column, v.data() + column, c.keys, stride,
                                c.headWidth, alone.data() + h * c.headWidth);
        CpuFeatures::holdTo(CpuFeatures::Kernels::avx512Vnni);
        for (std::size_t i = 0; i < alone.size(); ++i)
            EXPECT_NEAR(together[i], alone[i], 1e-5f) << c.headWidth << " " << i;
    }
}

TEST_P(BothKernels, HalfKeyValuesAttendLikeTheFloatAttentionWithinHalfRounding)
{
    ThreadPool pool(2);
    // 150 positions make two runs of 64 with 22 left over, and 5 fit into less than one
    // eight-float vector.
    const struct {
        const char* what;
        std::size_t heads;
        std::size_t headWidth;
        std::size_t keys;
    } cases[] = {
        {"runs of 64 positions and a rest", 2, 64, 150},
        {"fewer positions than one vector", 3, 16, 5},
        {"a head width the vector kernels do not take", 2, 12, 9},
        {"one position", 1, 8, 1},
    };
    for (const auto& c : cases) {
        const AttentionHeads heads{c.heads, c.heads, c.headWidth};
        const auto q = randomFloats(heads.queryWidth(), 10);
        const auto k = randomFloats(c.keys * heads.keyValueWidth(), 11);
        const auto v = randomFloats(c.keys * heads.keyValueWidth(), 12);
        HalfKeyValues halves;
        halves.assign(pool, k.data(), v.data(), c.keys, c.heads, c.headWidth);
        EXPECT_EQ(halves.count(), c.keys) << c.what;
        std::vector<float> out(heads.queryWidth(), -7.0f);
        // attend() handles one head for one query and takes no causal limit, so the reference
        // below is computed for a single query without a mask.
        for (std::size_t h = 0; h < c.heads; ++h)
            halves.attend(h, q.data() + h * c.headWidth, out.data() + h * c.headWidth);
        const std::vector<double> expected = reference(q, 1, k, v, c.keys, heads, std::nullopt);
        // The tolerance is ten times that of the float attention, since keys and values lose
        // precision when stored as halves.
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], expected[i], 1e-3) << c.what << " at " << i;
    }
}

TEST(HalfKeyValues, Avx2AndPortableKernelsAgree)
{
    // Without AVX2 both runs would use the portable kernels and the test would compare them with
    // themselves.
    if (!CpuFeatures::hasAvx2())
        GTEST_SKIP() << "no AVX2 on this machine";
    ThreadPool pool(1);
    const std::size_t heads = 2, headWidth = 64, keys = 77;
    const auto q = randomFloats(heads * headWidth, 13);
    const auto k = randomFloats(keys * heads * headWidth, 14, 3.0f);
    const auto v = randomFloats(keys * heads * headWidth, 15);
    const auto attend = [&](bool portable) {
        // Covers the conversion to halves as well as the attention, so a difference in either step
        // shows in the result.
        CpuFeatures::holdTo(portable ? CpuFeatures::Kernels::portable : CpuFeatures::Kernels::avx512Vnni);
        HalfKeyValues halves;
        halves.assign(pool, k.data(), v.data(), keys, heads, headWidth);
        std::vector<float> out(heads * headWidth);
        for (std::size_t h = 0; h < heads; ++h)
            halves.attend(h, q.data() + h * headWidth, out.data() + h * headWidth);
        CpuFeatures::holdTo(CpuFeatures::Kernels::avx512Vnni);
        return out;
    };
    const std::vector<float> vectors = attend(false), portable = attend(true);
    for (std::size_t i = 0; i < vectors.size(); ++i)
        ASSERT_NEAR(vectors[i], portable[i], 1e-5) << i;
}

} // namespace TensorKernels
