#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TensorKernels {

class ThreadPool;

// Rows of activations quantised as QuantizedActivations does (the same codes, scales and
// sums), laid out for kernels whose vector lanes are rows: blocks of 16 rows, and in each
// block, for every four consecutive codes of a row (per group of 64: the even positions
// first, then the odd ones), those four bytes of the 16 rows side by side in 64 bytes. A
// block's scales and sums are per group the 16 rows' values side by side. Rows past the
// last in the final block are zeros throughout. Every block starts 64-byte aligned.
class InterleavedActivations {
public:
    static constexpr std::size_t blockRows = 16;
    static constexpr std::size_t groupSize = 64;

    // cols must be a multiple of groupSize.
    void quantize(ThreadPool& pool, const float* x, std::size_t rows, std::size_t cols);

    std::size_t rows() const { return rows_; }
    std::size_t cols() const { return cols_; }
    std::size_t groups() const { return cols_ / groupSize; }
    std::size_t blocks() const { return (rows_ + blockRows - 1) / blockRows; }
    const std::int8_t* codes(std::size_t block) const { return codes_ + block * blockRows * cols_; }
    const float* scales(std::size_t block) const { return scales_ + block * blockRows * groups(); }
    const float* sums(std::size_t block) const { return sums_ + block * blockRows * groups(); }

private:
    void quantizeBlock(const float* x, std::size_t block);

    std::size_t rows_ = 0;
    std::size_t cols_ = 0;
    std::vector<std::int8_t> codeStorage_;
    std::vector<float> scaleStorage_;
    std::vector<float> sumStorage_;
    std::int8_t* codes_ = nullptr;
    float* scales_ = nullptr;
    float* sums_ = nullptr;
};

} // namespace TensorKernels
