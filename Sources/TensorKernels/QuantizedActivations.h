#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TensorKernels {

class ThreadPool;

// Rows of activations in the form the integer dot products with quantised weights take: per
// group of values a row's int8 codes, the scale max|x|/127 (value = scale * code) and the
// sum of the quantised values (scale times the sum of the codes), which offsets of the
// weights multiply. Taking the quantised sum there too makes a product exactly weights times
// quantised inputs: a large common offset of the weights then cancels instead of
// multiplying the rounding of the inputs. Two layouts:
//   groupQuantized  groups of 64 for a GroupQuantizedMatrix: the 32 values at even positions
//                   first, then the 32 at odd positions, as the low and high nibbles of the
//                   weight bytes hold them;
//   q8_0            blocks of 32 in order, for Q8_0 weights; codes and scales are those of
//                   QuantizedRow.
class QuantizedActivations {
public:
    enum class Layout { groupQuantized, q8_0 };

    explicit QuantizedActivations(Layout layout = Layout::groupQuantized) : layout_(layout) {}

    // cols must be a multiple of groupSize().
    void quantize(ThreadPool& pool, const float* x, std::size_t rows, std::size_t cols);
    // Makes room for rows x cols without quantising: then quantizeRows fills them, and
    // threads may fill disjoint rows at the same time.
    void resize(std::size_t rows, std::size_t cols);
    // Rows [first, first + count) from x, whose rows are cols() apart.
    void quantizeRows(const float* x, std::size_t first, std::size_t count);

    Layout layout() const { return layout_; }
    std::size_t groupSize() const { return layout_ == Layout::q8_0 ? 32 : 64; }
    std::size_t rows() const { return rows_; }
    std::size_t cols() const { return cols_; }
    std::size_t groups() const { return cols_ / groupSize(); }
    const std::int8_t* codes(std::size_t row) const { return codes_.data() + row * cols_; }
    const float* scales(std::size_t row) const { return scales_.data() + row * groups(); }
    const float* sums(std::size_t row) const { return sums_.data() + row * groups(); }

private:
    void quantizeRow(const float* x, std::size_t row);

    Layout layout_;
    std::size_t rows_ = 0;
    std::size_t cols_ = 0;
    std::vector<std::int8_t> codes_;
    std::vector<float> scales_;
    std::vector<float> sums_;
};

} // namespace TensorKernels
