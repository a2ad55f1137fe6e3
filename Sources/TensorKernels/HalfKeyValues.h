#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TensorKernels {

class ThreadPool;

// Keys and values that stay fixed while many single queries attend to them, one at a time
// (a decoder's cross-attention over an encoded window), laid out for that: binary16, which
// halves what every query streams, and per head, so a head's keys and values are two
// contiguous runs. The keys are stored transposed in groups of eight positions, each group
// [headWidth x 8], so the scores of eight positions come from one vector per column, with
// no horizontal sums, while the reads stay sequential; the values stay [count x headWidth]
// per head. The rounding to binary16 moves a result by about 5e-4 of its magnitude.
class HalfKeyValues {
public:
    // keys and values: [count x heads * headWidth], row-major with the heads side by side.
    void assign(ThreadPool& pool, const float* keys, const float* values, std::size_t count, std::size_t heads,
                std::size_t headWidth);

    std::size_t count() const { return count_; }
    // The bytes one query of every head reads.
    std::size_t bytes() const { return (keys_.size() + values_.size()) * sizeof(std::uint16_t); }

    // out[0, headWidth) = softmax(q k^T / sqrt(headWidth)) v of head `head` for the one
    // query q[0, headWidth), on the calling thread.
    void attend(std::size_t head, const float* query, float* out) const;

private:
    std::size_t count_ = 0;
    std::size_t padded_ = 0; // count_ rounded up to whole groups; the keys past count_ are zero
    std::size_t heads_ = 0;
    std::size_t headWidth_ = 0;
    std::vector<std::uint16_t> keys_;
    std::vector<std::uint16_t> values_;
};

} // namespace TensorKernels
