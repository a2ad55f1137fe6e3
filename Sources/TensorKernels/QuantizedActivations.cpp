#include "TensorKernels/QuantizedActivations.h"

#include "TensorKernels/CpuFeatures.h"
#include "TensorKernels/GroupQuantizedMatMulAvx2.h"
#include "TensorKernels/ThreadPool.h"

#include <algorithm>
#include <cmath>

namespace TensorKernels {

namespace {
// fmax and fmin also turn NaN into a code, so a broken input cannot make the cast undefined.
std::int8_t code(float v, float inverse)
{
    return static_cast<std::int8_t>(std::fmin(std::fmax(std::nearbyint(v * inverse), -127.0f), 127.0f));
}
} // namespace

void QuantizedActivations::quantize(ThreadPool& pool, const float* x, std::size_t rows, std::size_t cols)
{
    rows_ = rows;
    cols_ = cols;
    codes_.resize(rows * cols);
    scales_.resize(rows * groups());
    sums_.resize(rows * groups());
    const auto quantizeOne = [&](std::size_t row) {
        quantizeRow(x + row * cols, cols, codes_.data() + row * cols, scales_.data() + row * groups(),
                    sums_.data() + row * groups());
    };
    if (rows == 1)
        quantizeOne(0);
    else
        pool.parallelFor(rows, quantizeOne);
}

void QuantizedActivations::quantizeRow(const float* x, std::size_t cols, std::int8_t* out, float* scales, float* sums)
{
    const std::size_t groups = cols / groupSize;
#if TENSORKERNELS_X86
    if (CpuFeatures::hasAvx2())
        return Avx2::quantizeGroups(x, groups, out, scales, sums);
#endif
    for (std::size_t g = 0; g < groups; ++g) {
        const float* v = x + g * groupSize;
        float largest = 0.0f;
        for (std::size_t i = 0; i < groupSize; ++i)
            largest = std::max(largest, std::fabs(v[i]));
        const float scale = largest / 127.0f;
        const float inverse = scale > 0.0f ? 1.0f / scale : 0.0f;
        std::int8_t* q = out + g * groupSize;
        int codeSum = 0;
        for (std::size_t j = 0; j < groupSize / 2; ++j) {
            q[j] = code(v[2 * j], inverse);
            q[groupSize / 2 + j] = code(v[2 * j + 1], inverse);
            codeSum += q[j] + q[groupSize / 2 + j];
        }
        scales[g] = scale;
        sums[g] = scale * static_cast<float>(codeSum);
    }
}

} // namespace TensorKernels
