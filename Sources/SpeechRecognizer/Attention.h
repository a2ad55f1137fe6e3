#pragma once

#include <cstddef>
#include <optional>

class ThreadPool;

namespace Whisper {

// Multi-head scaled dot-product attention on row-major [n x width] matrices, heads side by
// side in the columns. With a causal offset, query i (at position offset + i) sees the
// keys up to and including its own position.
class Attention {
public:
    static void run(ThreadPool& pool, const float* queries, std::size_t queryCount, const float* keys,
                    const float* values, std::size_t keyCount, std::size_t width, std::size_t heads,
                    std::optional<std::size_t> causalOffset, float* out);
};

} // namespace Whisper
