/*
 * Quantises a row of floats in blocks of 32, filling parallel arrays with the codes and with one
 * scale and two sums per block. The whole-row quantize sizes the arrays and passes on to the
 * ranged one, which never resizes and so needs a row that is already large enough.
 */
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
        // Adds the original floats, not their rounded codes.
        total += x[j];
    }
    scale = amax / 127.0f;
    sum = total;
    // A block of zeros gets codes 0 instead of dividing by zero.
    const float inverse = scale != 0.0f ? 1.0f / scale : 0.0f;
    quantSum = 0;
    for (std::size_t j = 0; j < QuantBlocks::weights; ++j) {
        q[j] = static_cast<std::int8_t>(std::nearbyint(x[j] * inverse));
        quantSum += q[j];
    }
}

} // namespace

QuantizedRow::QuantizedRow(std::size_t n)
{
    resize(n);
}

// The vectors keep their capacity, so a reused row allocates only when it outgrows it.
void QuantizedRow::resize(std::size_t n)
{
    const std::size_t blocks = n / QuantBlocks::weights;
    quants_.resize(n);
    scales_.resize(blocks);
    sums_.resize(blocks);
    quantSums_.resize(blocks);
}

void QuantizedRow::quantize(const float* x, std::size_t n)
{
    resize(n);
    quantize(x, 0, n);
}

void QuantizedRow::quantize(const float* x, std::size_t first, std::size_t n)
{
    // Per-block arrays are indexed by block: first = 64 and n = 32 fill only entry 2.
    const std::size_t block = first / QuantBlocks::weights;
    const std::size_t blocks = n / QuantBlocks::weights;
    x += first;
    std::int8_t* quants = quants_.data() + first;
#if TENSORKERNELS_X86
    if (CpuFeatures::hasAvx2()) {
        Avx2::quantizeRow(x, blocks, quants, scales_.data() + block, sums_.data() + block, quantSums_.data() + block);
        return;
    }
#endif
    for (std::size_t b = 0; b < blocks; ++b)
        quantizeBlock(x + b * QuantBlocks::weights, quants + b * QuantBlocks::weights, scales_[block + b],
                      sums_[block + b], quantSums_[block + b]);
}

} // namespace TensorKernels
