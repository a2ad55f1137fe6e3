#pragma once

#include <cstddef>
#include <optional>

namespace TensorKernels {

class ThreadPool;

// The head layout of an attention: queries have queryHeads heads, keys and values
// keyValueHeads (a divisor of queryHeads), all of headWidth columns. Query head h reads
// key/value head h / (queryHeads / keyValueHeads), so equal counts are multi-head
// attention and fewer key/value heads grouped-query attention.
struct AttentionHeads {
    std::size_t queryHeads = 1;
    std::size_t keyValueHeads = 1;
    std::size_t headWidth = 0;

    std::size_t queryWidth() const { return queryHeads * headWidth; }
    std::size_t keyValueWidth() const { return keyValueHeads * headWidth; }
};

// Scaled dot-product attention, softmax(q k^T / sqrt(headWidth)) v per head, on row-major
// matrices with the heads side by side in the columns: queries and out are
// [queryCount x queryWidth], keys and values [keyCount x keyValueWidth]. With a causal
// offset, query i stands at position offset + i and sees the keys up to and including its
// own position (key j is position j); without, every query sees every key. Runs on the
// pool when the work is large enough to pay for the threads, else on the caller.
namespace Attention {

void run(ThreadPool& pool, const float* queries, std::size_t queryCount, const float* keys, const float* values,
         std::size_t keyCount, const AttentionHeads& heads, std::optional<std::size_t> causalOffset, float* out);
// One query of one head against keyCount keys and values of headWidth columns whose rows
// lie keyStride floats apart (a head's columns of a cache, say), on the calling thread:
// the step of decoding one token, where the caller spreads the heads over its threads.
void oneQuery(const float* query, const float* keys, const float* values, std::size_t keyCount, std::size_t keyStride,
              std::size_t headWidth, float* out);
// oneQuery for the `group` query heads that share one key/value head, their queries and
// results side by side (headWidth apart): each key and value row is read once for all.
void queryGroup(const float* queries, std::size_t group, const float* keys, const float* values, std::size_t keyCount,
                std::size_t keyStride, std::size_t headWidth, float* out);

} // namespace Attention

} // namespace TensorKernels
