#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TensorKernels {

// A row of activations quantised for the integer dot products with the block formats of
// QuantBlocks.h: per block of 32 values a float scale d = max|x| / 127, the quants
// q = round(x / d) in [-127, 127], and the exact float sum of the block (what the offset m
// of Q4_1 and Q5_1 multiplies), and the sum of its quants (what kernels subtract that offset
// one operand of their 8-bit products by 128). The AVX2 and portable quantisers give the
// same quants, scales and quant sums; the float sums agree within float rounding.
class QuantizedRow {
public:
    QuantizedRow() = default;
    // A row of n values, a whole number of blocks, to be quantised in parts.
    explicit QuantizedRow(std::size_t n);

    // n must be a whole number of blocks.
    void quantize(const float* x, std::size_t n);
    // Quantises values [first, first + n) of the row from x[first, first + n), whole blocks
    // within size(); the other blocks stay as they are, so threads may quantise disjoint
    // parts at the same time.
    void quantize(const float* x, std::size_t first, std::size_t n);

    std::size_t size() const { return quants_.size(); }
    const std::int8_t* quants() const { return quants_.data(); }
    const float* scales() const { return scales_.data(); }
    const float* sums() const { return sums_.data(); }
    const std::int32_t* quantSums() const { return quantSums_.data(); }

private:
    void resize(std::size_t n);

    std::vector<std::int8_t> quants_;
    std::vector<float> scales_;
    std::vector<float> sums_;
    std::vector<std::int32_t> quantSums_;
};

} // namespace TensorKernels
