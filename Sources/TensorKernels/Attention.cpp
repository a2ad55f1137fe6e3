#include "TensorKernels/Attention.h"

#include "TensorKernels/AlignedAllocator.h"
#include "TensorKernels/AttentionAvx2.h"
#include "TensorKernels/CpuFeatures.h"
#include "TensorKernels/Gemm.h"
#include "TensorKernels/PackedRows.h"
#include "TensorKernels/ThreadPool.h"
#include "TensorKernels/TiledProduct.h"
#include "TensorKernels/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace TensorKernels {

namespace {

// Large query blocks pack each head's keys and values fewer times.
constexpr std::size_t queriesPerTask = 256;
constexpr std::size_t serialWorkLimit = 1 << 18;
// From this many queries on (an encoder's positions, a prompt), the keys and values of each
// head are laid out once for the float tiles, and tasks of up to queriesPerTile queries of
// a head take them through the tiles; a block's scores then stay in the second-level cache.
constexpr std::size_t tiledQueries = 16;
constexpr std::size_t queriesPerTile = 64;
// The widest vector of the tile kernels, in floats: rows of scores are rounded up to it.
constexpr std::size_t widestLanes = 16;

std::size_t roundUp(std::size_t n, std::size_t step)
{
    return (n + step - 1) / step * step;
}

// A head's keys as the rows of a panel, its values as the rows of their transpose, so that
// the scores of a query are products with the key panel's rows and the result products of
// the scores with the value panel's rows.
struct HeadPanels {
    PackedRows keys;
    PackedRows values;
};

void runTiled(ThreadPool& pool, const float* queries, std::size_t queryCount, const float* keys, const float* values,
              std::size_t keyCount, const AttentionHeads& heads, std::optional<std::size_t> causalOffset, float* out)
{
    const std::size_t headWidth = heads.headWidth;
    const std::size_t group = heads.queryHeads / heads.keyValueHeads;
    const std::size_t keyLd = heads.keyValueWidth(), queryLd = heads.queryWidth();
    const std::size_t chunks = (queryCount + queriesPerTile - 1) / queriesPerTile;
    const std::size_t chunkSize = (queryCount + chunks - 1) / chunks;
    const float scale = 1.0f / std::sqrt(static_cast<float>(headWidth));
    // The workers must see the caller's panels, not their own thread's.
    thread_local std::vector<HeadPanels> buffer;
    std::vector<HeadPanels>& panels = buffer;
    panels.resize(heads.keyValueHeads);
    const auto pack = [&](std::size_t item) {
        const std::size_t head = item / 2;
        if (item % 2 == 0)
            TiledProduct::packRows(keys + head * headWidth, keyLd, keyCount, headWidth, panels[head].keys);
        else
            TiledProduct::packColumns(values + head * headWidth, keyLd, headWidth, keyCount, panels[head].values);
    };
    const auto attend = [&](std::size_t task) {
        const std::size_t head = task / chunks;
        const std::size_t first = task % chunks * chunkSize;
        const std::size_t n = std::min(chunkSize, queryCount - first);
        // Causal attention never needs keys past the last query's position.
        const std::size_t visible = causalOffset ? std::min(keyCount, *causalOffset + first + n) : keyCount;
        const HeadPanels& kv = panels[head / group];
        thread_local AlignedVector<float> scores, result;
        const std::size_t scoreStride = roundUp(visible, widestLanes), resultStride = roundUp(headWidth, widestLanes);
        scores.resize(n * scoreStride);
        result.resize(n * resultStride);
        TiledProduct::multiplyPanel(kv.keys, visible, headWidth, queries + first * queryLd + head * headWidth, queryLd,
                                    n, scores.data(), scoreStride);
        for (std::size_t i = 0; i < n; ++i) {
            float* row = scores.data() + i * scoreStride;
            const std::size_t seen = causalOffset ? std::min(visible, *causalOffset + first + i + 1) : visible;
            // Scaled first, as the one-query kernels do, so both give the same weights.
            for (std::size_t j = 0; j < seen; ++j)
                row[j] *= scale;
            VectorKernels::softmax(row, seen);
            std::fill(row + seen, row + visible, 0.0f);
        }
        TiledProduct::multiplyPanel(kv.values, headWidth, visible, scores.data(), scoreStride, n, result.data(),
                                    resultStride);
        for (std::size_t i = 0; i < n; ++i)
            std::copy_n(result.data() + i * resultStride, headWidth, out + (first + i) * queryLd + head * headWidth);
    };
    const ThreadPool::Phase phases[] = {{2 * heads.keyValueHeads, pack, {}, {}},
                                        {heads.queryHeads * chunks, attend, {}, {}}};
    pool.run(phases);
}

// scores[h * keyCount + j] = scale * query h . key j, for the group's heads.
void scoresOf(const float* queries, std::size_t group, const float* keys, std::size_t keyCount, std::size_t keyStride,
              std::size_t headWidth, float scale, float* scores)
{
#if TENSORKERNELS_X86
    if (CpuFeatures::hasAvx2() && headWidth % Avx2::scoreColumns == 0)
        return Avx2::scores(queries, group, keys, keyCount, keyStride, headWidth, scale, scores);
#endif
    for (std::size_t j = 0; j < keyCount; ++j)
        for (std::size_t h = 0; h < group; ++h) {
            const auto* q = reinterpret_cast<const std::uint8_t*>(queries + h * headWidth);
            scores[h * keyCount + j] = VectorKernels::dot(WeightType::F32, q, keys + j * keyStride, headWidth) * scale;
        }
}

// out[h] = sum over j of weights[h * keyCount + j] * value j, for the group's heads.
void weightedSum(const float* weights, std::size_t group, const float* values, std::size_t keyCount,
                 std::size_t valueStride, std::size_t headWidth, float* out)
{
#if TENSORKERNELS_X86
    if (CpuFeatures::hasAvx2() && headWidth % Avx2::weightedSumColumns == 0)
        return Avx2::weightedSum(weights, group, values, keyCount, valueStride, headWidth, out);
#endif
    std::fill(out, out + group * headWidth, 0.0f);
    for (std::size_t j = 0; j < keyCount; ++j)
        for (std::size_t h = 0; h < group; ++h)
            VectorKernels::addScaled(out + h * headWidth, values + j * valueStride, weights[h * keyCount + j],
                                     headWidth);
}

} // namespace

void Attention::run(ThreadPool& pool, const float* queries, std::size_t queryCount, const float* keys,
                    const float* values, std::size_t keyCount, const AttentionHeads& heads,
                    std::optional<std::size_t> causalOffset, float* out)
{
    if (queryCount == 0)
        return;
    if (queryCount >= tiledQueries)
        return runTiled(pool, queries, queryCount, keys, values, keyCount, heads, causalOffset, out);
    const std::size_t headWidth = heads.headWidth;
    const std::size_t group = heads.queryHeads / heads.keyValueHeads;
    const std::size_t chunks = (queryCount + queriesPerTask - 1) / queriesPerTask;
    const std::size_t chunkSize = (queryCount + chunks - 1) / chunks; // equal chunks balance the threads
    const float scale = 1.0f / std::sqrt(static_cast<float>(headWidth));
    const int queryLd = static_cast<int>(heads.queryWidth());
    const int keyLd = static_cast<int>(heads.keyValueWidth());
    const auto perTask = [&](std::size_t task) {
        const std::size_t head = task / chunks;
        const std::size_t first = task % chunks * chunkSize;
        const std::size_t n = std::min(chunkSize, queryCount - first);
        // Causal attention never needs keys past the last query's position.
        const std::size_t visible = causalOffset ? std::min(keyCount, *causalOffset + first + n) : keyCount;
        thread_local std::vector<float> scores;
        scores.resize(n * visible);
        const std::size_t queryColumn = head * headWidth;
        const std::size_t keyColumn = head / group * headWidth;
        Gemm::multiply(true, static_cast<int>(n), static_cast<int>(visible), static_cast<int>(headWidth), scale,
                       queries + first * heads.queryWidth() + queryColumn, queryLd, keys + keyColumn, keyLd, 0.0f,
                       scores.data(), static_cast<int>(visible));
        for (std::size_t i = 0; i < n; ++i) {
            float* row = scores.data() + i * visible;
            const std::size_t seen = causalOffset ? std::min(visible, *causalOffset + first + i + 1) : visible;
            VectorKernels::softmax(row, seen);
            std::fill(row + seen, row + visible, 0.0f);
        }
        Gemm::multiply(false, static_cast<int>(n), static_cast<int>(headWidth), static_cast<int>(visible), 1.0f,
                       scores.data(), static_cast<int>(visible), values + keyColumn, keyLd, 0.0f,
                       out + first * heads.queryWidth() + queryColumn, queryLd);
    };
    // A decoding step attends with one query: meeting the pool's threads would cost more
    // than the work.
    if (queryCount * keyCount * heads.queryWidth() < serialWorkLimit) {
        for (std::size_t task = 0; task < heads.queryHeads * chunks; ++task)
            perTask(task);
        return;
    }
    pool.parallelFor(heads.queryHeads * chunks, perTask);
}

void Attention::oneQuery(const float* query, const float* keys, const float* values, std::size_t keyCount,
                         std::size_t keyStride, std::size_t headWidth, float* out)
{
    queryGroup(query, 1, keys, values, keyCount, keyStride, headWidth, out);
}

void Attention::queryGroup(const float* queries, std::size_t group, const float* keys, const float* values,
                           std::size_t keyCount, std::size_t keyStride, std::size_t headWidth, float* out)
{
    thread_local std::vector<float> scores;
    scores.resize(group * keyCount);
    const float scale = 1.0f / std::sqrt(static_cast<float>(headWidth));
    scoresOf(queries, group, keys, keyCount, keyStride, headWidth, scale, scores.data());
    for (std::size_t h = 0; h < group; ++h)
        VectorKernels::softmax(scores.data() + h * keyCount, keyCount);
    weightedSum(scores.data(), group, values, keyCount, keyStride, headWidth, out);
}

} // namespace TensorKernels
