/*
 * Stores each head's keys and values as binary16 and answers single-query attention from them.
 * assign splits the work by head, each task writing only its own ranges, and must finish before
 * attend is called. attend scores all positions, applies softmax and sums the values with those
 * weights. Both choose between AVX2 and scalar loops by the same test, and both paths use one
 * storage layout.
 */
#include "TensorKernels/HalfKeyValues.h"

#include "TensorKernels/CpuFeatures.h"
#include "TensorKernels/Half.h"
#include "TensorKernels/HalfKeyValuesAvx2.h"
#include "TensorKernels/ThreadPool.h"
#include "TensorKernels/VectorKernels.h"

#include <algorithm>
#include <cmath>

namespace TensorKernels {

namespace {

// The vector kernels step through columns in eights with no tail, so other widths must take the
// scalar loops.
bool useAvx2(std::size_t headWidth)
{
#if TENSORKERNELS_X86
    return headWidth % 8 == 0 && CpuFeatures::hasAvx2();
#else
    (void)headWidth;
    return false;
#endif
}

// Where column c of position j's key lies in a head's keys.
std::size_t keyIndex(std::size_t c, std::size_t j, std::size_t headWidth)
{
    // With headWidth 64, position 10 and column 3 give 512 + 24 + 2 = 538: second group, fourth
    // vector, third lane.
    return j / 8 * headWidth * 8 + c * 8 + j % 8;
}

} // namespace

void HalfKeyValues::assign(ThreadPool& pool, const float* keys, const float* values, std::size_t count,
                           std::size_t heads, std::size_t headWidth)
{
    count_ = count;
    padded_ = (count + 7) / 8 * 8;
    heads_ = heads;
    headWidth_ = headWidth;
    // Zeroing matters for the last, partly filled group, whose unused lanes are never written
    // below. With 13 positions, 8 are transposed, 5 converted singly and 3 stay zero.
    keys_.assign(heads * headWidth * padded_, 0);
    values_.resize(heads * count * headWidth);
    const std::size_t width = heads * headWidth;
    pool.parallelFor(heads, [&](std::size_t head) {
        const float* k = keys + head * headWidth;
        const float* v = values + head * headWidth;
        std::uint16_t* keysOut = keys_.data() + head * headWidth * padded_;
        std::uint16_t* valuesOut = values_.data() + head * count * headWidth;
        const bool vectors = useAvx2(headWidth);
        // The AVX2 transposition takes whole vectors of positions; the rest are converted one by one.
        const std::size_t transposed = vectors ? count / 8 * 8 : 0;
#if TENSORKERNELS_X86
        if (vectors) {
            Avx2::transposeToHalves(k, width, transposed, headWidth, keysOut);
            Avx2::toHalves(v, width, count, headWidth, valuesOut);
        }
#endif
        for (std::size_t j = transposed; j < count; ++j)
            for (std::size_t c = 0; c < headWidth; ++c)
                keysOut[keyIndex(c, j, headWidth)] = Half::fromFloat(k[j * width + c]);
        if (!vectors)
            for (std::size_t j = 0; j < count; ++j)
                for (std::size_t c = 0; c < headWidth; ++c)
                    valuesOut[j * headWidth + c] = Half::fromFloat(v[j * width + c]);
    });
}

void HalfKeyValues::attend(std::size_t head, const float* query, float* out) const
{
    // One buffer per thread lets several threads attend at once without sharing scores or
    // allocating for every query.
    thread_local std::vector<float> scores;
    // Sized to whole groups because halfScores writes eight scores per group, including those past
    // count_.
    scores.resize(padded_);
    const float scale = 1.0f / std::sqrt(static_cast<float>(headWidth_));
    const std::uint16_t* keys = keys_.data() + head * headWidth_ * padded_;
    const std::uint16_t* values = values_.data() + head * count_ * headWidth_;
#if TENSORKERNELS_X86
    if (useAvx2(headWidth_)) {
        Avx2::halfScores(keys, padded_ / 8, headWidth_, query, scale, scores.data());
        // Only the first count_ scores take part; a padding score of zero would otherwise draw
        // weight away from real positions.
        VectorKernels::softmax(scores.data(), count_);
        Avx2::halfWeightedSum(values, count_, headWidth_, scores.data(), out);
        return;
    }
#endif
    // The buffer still holds the previous query's weights, and the loop below adds to what it
    // finds.
    std::fill(scores.begin(), scores.end(), 0.0f);
    for (std::size_t c = 0; c < headWidth_; ++c) {
        const float q = query[c] * scale;
        for (std::size_t j = 0; j < count_; ++j)
            scores[j] += q * Half::toFloat(keys[keyIndex(c, j, headWidth_)]);
    }
    VectorKernels::softmax(scores.data(), count_);
    std::fill(out, out + headWidth_, 0.0f);
    for (std::size_t j = 0; j < count_; ++j)
        for (std::size_t c = 0; c < headWidth_; ++c)
            out[c] += scores[j] * Half::toFloat(values[j * headWidth_ + c]);
}

} // namespace TensorKernels
