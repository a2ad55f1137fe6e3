#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TensorKernels {

class ThreadPool;

// Rows of activations in the form the integer dot products with a GroupQuantizedMatrix
// take: per group of 64 values, 64 int8 codes (the 32 values at even positions first,
// then the 32 at odd positions, as the low and high nibbles of the weight bytes hold
// them), the scale max|x|/127 (value = scale * code) and the sum of the quantised values,
// which the groups' biases multiply. Taking the quantised sum there too makes a product
// exactly weights times quantised inputs: the weights' large common offset then cancels
// instead of multiplying the rounding of the inputs.
class QuantizedActivations {
public:
    static constexpr std::size_t groupSize = 64;

    // cols must be a multiple of groupSize.
    void quantize(ThreadPool& pool, const float* x, std::size_t rows, std::size_t cols);

    std::size_t rows() const { return rows_; }
    std::size_t cols() const { return cols_; }
    std::size_t groups() const { return cols_ / groupSize; }
    const std::int8_t* codes(std::size_t row) const { return codes_.data() + row * cols_; }
    const float* scales(std::size_t row) const { return scales_.data() + row * groups(); }
    const float* sums(std::size_t row) const { return sums_.data() + row * groups(); }

    // One row of cols values to its codes (cols), scales and sums (a group's each).
    static void quantizeRow(const float* x, std::size_t cols, std::int8_t* codes, float* scales, float* sums);

private:
    std::size_t rows_ = 0;
    std::size_t cols_ = 0;
    std::vector<std::int8_t> codes_;
    std::vector<float> scales_;
    std::vector<float> sums_;
};

} // namespace TensorKernels
