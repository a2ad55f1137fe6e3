/*
 * Computes dot products, softmax, normalisations and activations on single rows or runs of floats.
 * Where a vector version exists, the public functions test the CPU at run time and hand over to
 * the AVX-512 or AVX2 kernel; otherwise a plain loop here does the work. Weight rows can be
 * multiplied by float input or by input already quantised into blocks, and the second form takes
 * its length from the input object. State kept between calls is limited to the GELU table and a
 * decoding buffer for each thread.
 */
#include "TensorKernels/VectorKernels.h"

#include "TensorKernels/CpuFeatures.h"
#include "TensorKernels/Half.h"
#include "TensorKernels/QuantBlocks.h"
#include "TensorKernels/Quantization.h"
#include "TensorKernels/QuantizedRow.h"
#include "TensorKernels/VectorKernelsAvx2.h"
#include "TensorKernels/VectorKernelsAvx512.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace TensorKernels {

namespace {

using QuantBlocks::halfBytes;
using QuantBlocks::q8_0Bytes;

float dotF32Portable(const float* w, const float* x, std::size_t n)
{
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
        sum += w[i] * x[i];
    return sum;
}

float dotF16Portable(const std::uint16_t* w, const float* x, std::size_t n)
{
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
        sum += Half::toFloat(w[i]) * x[i];
    return sum;
}

// Each block is a half-precision scale followed by its signed 8-bit codes. The codes are summed
// against x first and the scale is applied once per block. Only whole blocks are read, so n should
// be a multiple of the block size.
float dotQ8_0Portable(const std::uint8_t* row, const float* x, std::size_t n)
{
    float sum = 0.0f;
    constexpr std::size_t weights = QuantBlocks::weights;
    for (std::size_t b = 0; b < n / weights; ++b) {
        const std::uint8_t* block = row + b * q8_0Bytes;
        std::uint16_t dh;
        // Copied bytewise because the block pointer carries no alignment guarantee for a 16-bit
        // read.
        std::memcpy(&dh, block, halfBytes);
        const auto* q = reinterpret_cast<const std::int8_t*>(block + halfBytes);
        float blockSum = 0.0f;
        for (std::size_t j = 0; j < weights; ++j)
            blockSum += static_cast<float>(q[j]) * x[b * weights + j];
        sum += blockSum * Half::toFloat(dh);
    }
    return sum;
}

// A weight decodes as d * value + m, so a block's product splits into an integer part scaled by
// both scales and m times the block's input sum. With d = 0.5, m = -1, input scale 0.1, integer
// sum 200 and input sum 3, the block adds 200 * 0.05 - 3 = 7.
float dotQuantizedPortable(WeightType type, const std::uint8_t* row, const QuantizedRow& x)
{
    constexpr std::size_t weights = QuantBlocks::weights;
    const std::size_t bytes = WeightTypeInfo::blockBytes(type);
    float sum = 0.0f;
    for (std::size_t b = 0; b < x.size() / weights; ++b) {
        const Quantization::BlockValues block = Quantization::decodeBlock(type, row + b * bytes);
        const std::int8_t* q = x.quants() + b * weights;
        int products = 0;
        for (std::size_t j = 0; j < weights; ++j)
            products += block.values[j] * q[j];
        sum += static_cast<float>(products) * (block.d * x.scales()[b]) + block.m * x.sums()[b];
    }
    return sum;
}

void softmaxPortable(float* x, std::size_t n)
{
    // Subtracting the maximum makes the largest exponent 0, so exp cannot overflow for finite
    // input and the sum is at least 1. For {1000, 1000} both terms become 1 and the result is 0.5
    // each. Needs n > 0.
    const float maximum = *std::max_element(x, x + n);
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = std::exp(x[i] - maximum);
        sum += x[i];
    }
    const float scale = 1.0f / sum;
    for (std::size_t i = 0; i < n; ++i)
        x[i] *= scale;
}

// GELU through a table of the exact erf form on [-10, 10] with linear interpolation
// (error below 1e-7); outside the range GELU is 0 or x to float precision.
class GeluTable {
public:
    static constexpr float limit = 10.0f;
    static constexpr float stepsPerUnit = 1024.0f;

    // Holds 20482 entries: entry 0 is x = -10, entry 20480 is x = 10, and one more follows. An x
    // just below the limit can round to position 20480, and interpolation then reads entry 20481.
    GeluTable() : values_(static_cast<std::size_t>(2 * limit * stepsPerUnit) + 2)
    {
        for (std::size_t i = 0; i < values_.size(); ++i) {
            const double x = -limit + static_cast<double>(i) / stepsPerUnit;
            values_[i] = static_cast<float>(0.5 * x * (1.0 + std::erf(x / std::sqrt(2.0))));
        }
    }

    float operator()(float x) const
    {
        if (!(x > -limit)) // also NaN, which must not index the table
            return 0.0f;
        if (x >= limit)
            return x;
        // For x = 1/2048 the position is 10240.5, so the result lies halfway between entries 10240
        // and 10241.
        const float position = (x + limit) * stepsPerUnit;
        const auto index = static_cast<std::size_t>(position);
        const float fraction = position - static_cast<float>(index);
        return values_[index] + (values_[index + 1] - values_[index]) * fraction;
    }

    const float* values() const { return values_.data(); }

private:
    std::vector<float> values_;
};

} // namespace

float VectorKernels::dot(WeightType type, const std::uint8_t* row, const float* x, std::size_t n)
{
#if TENSORKERNELS_X86
    if (CpuFeatures::hasAvx2())
        return Avx2::dot(type, row, x, n);
#endif
    switch (type) {
    case WeightType::F32: return dotF32Portable(reinterpret_cast<const float*>(row), x, n);
    case WeightType::F16: return dotF16Portable(reinterpret_cast<const std::uint16_t*>(row), x, n);
    case WeightType::Q8_0: return dotQ8_0Portable(row, x, n);
    default: {
        // Other types are decoded to floats first. The buffer belongs to the thread, so concurrent
        // calls do not share it, and it keeps its capacity from one row to the next.
        thread_local std::vector<float> buffer;
        buffer.resize(n);
        Quantization::dequantize(type, row, buffer.data(), n);
        return dotF32Portable(buffer.data(), x, n);
    }
    }
}

float VectorKernels::dot(WeightType type, const std::uint8_t* row, const QuantizedRow& x)
{
    float out;
    // A batch of one row; the stride of 0 is harmless because only row 0 is addressed.
    dot(type, row, 0, 1, x, &out);
    return out;
}

void VectorKernels::dot(WeightType type, const std::uint8_t* rows, std::size_t rowBytes, std::size_t count,
                        const QuantizedRow& x, float* out)
{
#if TENSORKERNELS_X86
    // The AVX-512 path covers Q8_0 alone, so it is tested first and the other types fall through
    // to AVX2 even on a machine that has both.
    if (type == WeightType::Q8_0 && CpuFeatures::hasAvx512Vnni())
        return Avx512::dotQ8_0(rows, rowBytes, count, x, out);
    if (CpuFeatures::hasAvx2())
        return Avx2::dot(type, rows, rowBytes, count, x, out);
#endif
    for (std::size_t k = 0; k < count; ++k)
        out[k] = dotQuantizedPortable(type, rows + k * rowBytes, x);
}

void VectorKernels::softmax(float* x, std::size_t n)
{
    // The portable version dereferences the maximum, which does not exist for an empty range.
    if (n == 0)
        return;
#if TENSORKERNELS_X86
    if (CpuFeatures::hasAvx2()) {
        Avx2::softmax(x, n);
        return;
    }
#endif
    softmaxPortable(x, n);
}

void VectorKernels::layerNorm(const float* x, std::size_t n, const float* gamma, const float* beta, float eps,
                              float* out)
{
#if TENSORKERNELS_X86
    if (CpuFeatures::hasAvx2()) {
        Avx2::layerNorm(x, n, gamma, beta, eps, out);
        return;
    }
#endif
    // The mean must be complete before the variance pass starts. For {1, 3} the mean is 2 and the
    // variance 1, giving about -1 and 1 before gamma and beta. A positive eps keeps a constant row
    // from dividing by zero; such a row comes out as beta. Each x[i] is read before out[i] is
    // written, so out may be x.
    float mean = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
        mean += x[i];
    mean /= static_cast<float>(n);
    float variance = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
        variance += (x[i] - mean) * (x[i] - mean);
    variance /= static_cast<float>(n);
    const float scale = 1.0f / std::sqrt(variance + eps);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = (x[i] - mean) * scale * gamma[i] + beta[i];
}

void VectorKernels::gelu(float* x, std::size_t n)
{
#if TENSORKERNELS_X86
    if (CpuFeatures::hasAvx512Vnni())
        return Avx512::gelu(x, n);
#endif
    // Built once, by the first call to get this far; C++ makes that initialisation thread-safe.
    // The AVX-512 path returns earlier and never pays for it.
    static const GeluTable table;
    std::size_t i = 0;
#if TENSORKERNELS_X86
    if (CpuFeatures::hasAvx2())
        i = Avx2::geluFromTable(x, n, table.values(), GeluTable::limit, GeluTable::stepsPerUnit);
#endif
    // Continues from the index the AVX2 kernel returned, or from 0 without it.
    for (; i < n; ++i)
        x[i] = table(x[i]);
}

// Unlike layerNorm, subtracts no mean and adds no shift. For {3, 4} the mean square is 12.5, so
// the values are divided by about 3.54 before weighting.
void VectorKernels::rmsNorm(const float* x, std::size_t n, const float* weight, float eps, float* out)
{
    float squares = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
        squares += x[i] * x[i];
    const float scale = 1.0f / std::sqrt(squares / static_cast<float>(n) + eps);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = x[i] * scale * weight[i];
}

void VectorKernels::swiglu(float* gate, const float* up, std::size_t n)
{
#if TENSORKERNELS_X86
    if (CpuFeatures::hasAvx2()) {
        Avx2::swiglu(gate, up, n);
        return;
    }
#endif
    // The gate passes through x * sigmoid(x) and then multiplies up. At a gate of -100 the
    // exponential overflows to infinity and the quotient becomes zero, which is the right limit.
    for (std::size_t i = 0; i < n; ++i)
        gate[i] = gate[i] / (1.0f + std::exp(-gate[i])) * up[i];
}

void VectorKernels::addScaled(float* x, const float* y, float a, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        x[i] += a * y[i];
}

void VectorKernels::add(float* x, const float* y, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        x[i] += y[i];
}

} // namespace TensorKernels
