/*
 * Quantises rows of floats and interleaves them into blocks of 16 rows. quantize sizes the three
 * buffers and sets their aligned pointers first, because the parallel tasks write through those
 * pointers; each task then fills one block, touching no other. Within a block, each row is
 * quantised into per-thread scratch and scattered into its lane.
 */
#include "TensorKernels/InterleavedActivations.h"

#include "TensorKernels/QuantizedActivations.h"
#include "TensorKernels/ThreadPool.h"

#include <algorithm>
#include <cstring>

namespace TensorKernels {

namespace {

constexpr std::size_t alignment = 64;

// The first 64-byte aligned element of storage resized to n elements and the slack.
template <typename T> T* alignedStorage(std::vector<T>& storage, std::size_t n)
{
    // The slack is 64 bytes for either element type, enough for rounding the start up: address
    // 0x1010 becomes 0x1040. The returned pointer holds only until storage is next reallocated.
    storage.resize(n + alignment / sizeof(T));
    const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
    return reinterpret_cast<T*>((address + alignment - 1) / alignment * alignment);
}

} // namespace

void InterleavedActivations::quantize(ThreadPool& pool, const float* x, std::size_t rows, std::size_t cols)
{
    rows_ = rows;
    cols_ = cols;
    codes_ = alignedStorage(codeStorage_, blocks() * blockRows * cols);
    scales_ = alignedStorage(scaleStorage_, blocks() * blockRows * groups());
    sums_ = alignedStorage(sumStorage_, blocks() * blockRows * groups());
    pool.parallelFor(blocks(), [&](std::size_t block) { quantizeBlock(x, block); });
}

void InterleavedActivations::quantizeBlock(const float* x, std::size_t block)
{
    thread_local std::vector<std::int8_t> codes;
    thread_local std::vector<float> scales;
    thread_local std::vector<float> sums;
    codes.resize(cols_);
    scales.resize(groups());
    sums.resize(groups());
    std::int8_t* blockCodes = codes_ + block * blockRows * cols_;
    float* blockScales = scales_ + block * blockRows * groups();
    float* blockSums = sums_ + block * blockRows * groups();
    for (std::size_t lane = 0; lane < blockRows; ++lane) {
        const std::size_t row = block * blockRows + lane;
        // With 20 rows, the second block has 4 real lanes and 12 padding ones. Those must be
        // cleared explicitly, since the scratch still holds an earlier row and the block may hold
        // an earlier call's data.
        if (row < rows_) {
            QuantizedActivations::quantizeRow(x + row * cols_, cols_, codes.data(), scales.data(), sums.data());
        } else {
            std::fill(codes.begin(), codes.end(), std::int8_t{0});
            std::fill(scales.begin(), scales.end(), 0.0f);
            std::fill(sums.begin(), sums.end(), 0.0f);
        }
        // Each step between quads is 64 bytes: quad 2 of lane 3 lands at byte (32 + 3) * 4 = 140.
        for (std::size_t quad = 0; quad < cols_ / 4; ++quad)
            std::memcpy(blockCodes + (quad * blockRows + lane) * 4, codes.data() + quad * 4, 4);
        for (std::size_t g = 0; g < groups(); ++g) {
            blockScales[g * blockRows + lane] = scales[g];
            blockSums[g * blockRows + lane] = sums[g];
        }
    }
}

} // namespace TensorKernels
