#include "TensorKernels/QuantizedRow.h"

#include "TensorKernels/CpuFeatures.h"
#include "TensorKernels/QuantBlocks.h"
#include "TensorKernels/VectorKernelsAvx2.h"

#include <algorithm>
#include <cmath>

namespace TensorKernels {

namespace {

void quantizeBlock(const float* x, std::int8_t* q, float& scale, float& sum, std::int32_t& quantSum)
{
    float amax = 0.0f;
    float total = 0.0f;
    for (std::size_t j = 0; j < QuantBlocks::weights; ++j) {
        amax = std::max(amax, std::fabs(x[j]));
        total += x[j];
    }
    scale = amax / 127.0f;
    sum = total;
    const float inverse = scale != 0.0f ? 1.0f / scale : 0.0f;
    quantSum = 0;
    for (std::size_t j = 0; j < QuantBlocks::weights; ++j) {
        q[j] = static_cast<std::int8_t>(std::nearbyint(x[j] * inverse));
        quantSum += q[j];
    }
}

} // namespace

void QuantizedRow::quantize(const float* x, std::size_t n)
{
    const std::size_t blocks = n / QuantBlocks::weights;
    quants_.resize(n);
    scales_.resize(blocks);
    sums_.resize(blocks);
    quantSums_.resize(blocks);
#if TENSORKERNELS_X86
    if (CpuFeatures::hasAvx2()) {
        Avx2::quantizeRow(x, blocks, quants_.data(), scales_.data(), sums_.data(), quantSums_.data());
        return;
    }
#endif
    for (std::size_t b = 0; b < blocks; ++b)
        quantizeBlock(x + b * QuantBlocks::weights, quants_.data() + b * QuantBlocks::weights, scales_[b], sums_[b],
                      quantSums_[b]);
}

} // namespace TensorKernels
