#include "TensorKernels/QuantizedActivations.h"

#include "TensorKernels/CpuFeatures.h"
#include "TensorKernels/GroupQuantizedMatMulAvx2.h"
#include "TensorKernels/ThreadPool.h"
#include "TensorKernels/VectorKernelsAvx2.h"

#include <algorithm>
#include <cmath>

namespace TensorKernels {

namespace {

// fmax and fmin also turn NaN into a code, so a broken input cannot make the cast undefined.
std::int8_t code(float v, float inverse)
{
    return static_cast<std::int8_t>(std::fmin(std::fmax(std::nearbyint(v * inverse), -127.0f), 127.0f));
}

// One group of n values to its codes, the values at position j of the group going to code
// position(j); returns the group's scale and sets its quantised sum.
template <typename Position>
float quantizeGroup(const float* v, std::size_t n, std::int8_t* q, float& sum, Position position)
{
    float largest = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
        largest = std::max(largest, std::fabs(v[i]));
    const float scale = largest / 127.0f;
    const float inverse = scale > 0.0f ? 1.0f / scale : 0.0f;
    int codeSum = 0;
    for (std::size_t j = 0; j < n; ++j) {
        q[position(j)] = code(v[j], inverse);
        codeSum += q[position(j)];
    }
    sum = scale * static_cast<float>(codeSum);
    return scale;
}

} // namespace

void QuantizedActivations::quantize(ThreadPool& pool, const float* x, std::size_t rows, std::size_t cols)
{
    resize(rows, cols);
    if (rows == 1)
        quantizeRow(x, 0);
    else
        pool.parallelFor(rows, [&](std::size_t row) { quantizeRow(x + row * cols, row); });
}

void QuantizedActivations::resize(std::size_t rows, std::size_t cols)
{
    rows_ = rows;
    cols_ = cols;
    codes_.resize(rows * cols);
    scales_.resize(rows * groups());
    sums_.resize(rows * groups());
}

void QuantizedActivations::quantizeRows(const float* x, std::size_t first, std::size_t count)
{
    for (std::size_t row = first; row < first + count; ++row)
        quantizeRow(x + row * cols_, row);
}

void QuantizedActivations::quantizeRow(const float* x, std::size_t row)
{
    std::int8_t* codes = codes_.data() + row * cols_;
    float* scales = scales_.data() + row * groups();
    float* sums = sums_.data() + row * groups();
    const std::size_t n = groupSize();
#if TENSORKERNELS_X86
    if (CpuFeatures::hasAvx2()) {
        if (layout_ == Layout::groupQuantized)
            return Avx2::quantizeGroups(x, groups(), codes, scales, sums);
        // QuantizedRow's blocks; their exact sums are not needed here.
        thread_local std::vector<float> exactSums;
        thread_local std::vector<std::int32_t> codeSums;
        exactSums.resize(groups());
        codeSums.resize(groups());
        Avx2::quantizeRow(x, groups(), codes, scales, exactSums.data(), codeSums.data());
        for (std::size_t g = 0; g < groups(); ++g)
            sums[g] = scales[g] * static_cast<float>(codeSums[g]);
        return;
    }
#endif
    for (std::size_t g = 0; g < groups(); ++g) {
        std::int8_t* q = codes + g * n;
        if (layout_ == Layout::groupQuantized)
            scales[g] = quantizeGroup(x + g * n, n, q, sums[g], [n](std::size_t j) { return j / 2 + j % 2 * n / 2; });
        else
            scales[g] = quantizeGroup(x + g * n, n, q, sums[g], [](std::size_t j) { return j; });
    }
}

} // namespace TensorKernels
