/*
 * Converts weights between floats and blocks of 32 small integers with a shared scale. dequantize
 * copies F32, leaves F16 to Half, takes Q8_0 through AVX2 where the processor has it, and sends
 * everything else block by block through decodeBlock, which brings the block formats to one common
 * form. quantizeQ8_0 goes the other way, for that one format.
 */
#include "TensorKernels/Quantization.h"

#include "TensorKernels/CpuFeatures.h"
#include "TensorKernels/Half.h"
#include "TensorKernels/QuantBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if TENSORKERNELS_X86
#include <immintrin.h>
#endif

namespace TensorKernels {

namespace {

using namespace QuantBlocks;

// Copies the bytes, because a byte pointer does not promise the alignment a direct 16-bit read
// needs.
float halfAt(const std::uint8_t* p)
{
    std::uint16_t h;
    std::memcpy(&h, p, halfBytes);
    return Half::toFloat(h);
}

#if TENSORKERNELS_X86
// Only this function is compiled for these instruction sets, so it must be called after a check of
// the processor. Eight signed bytes at a time are widened to 32 bits, turned into floats and
// multiplied by the block's scale.
__attribute__((target("avx2,f16c"))) void dequantizeQ8_0Avx2(const std::uint8_t* src, float* dst, std::size_t blocks)
{
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::uint8_t* block = src + b * q8_0Bytes;
        std::uint16_t dh;
        std::memcpy(&dh, block, halfBytes);
        const __m256 d = _mm256_set1_ps(_cvtsh_ss(dh));
        for (std::size_t part = 0; part < weights / 8; ++part) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(block + halfBytes + part * 8));
            const __m256 q = _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(bytes));
            _mm256_storeu_ps(dst + b * weights + part * 8, _mm256_mul_ps(q, d));
        }
    }
}
#endif

// Q4_x and Q5_x share the nibble layout; offset, scale and the fifth bits differ.
void nibbleValues(const std::uint8_t* nibbles, std::uint32_t highBits, int offset, std::int8_t* values)
{
    for (std::size_t j = 0; j < nibbleBytes; ++j) {
        // The fifth bit lands above the nibble. Byte 0xA3 at j = 0, with bit 0 of highBits set and
        // bit 16 clear, gives low 3 + 16 = 19 and high 10; offset 16 makes them 3 and -6.
        const int low = (nibbles[j] & 0x0f) | static_cast<int>(((highBits >> j) & 1u) << 4);
        const int high = (nibbles[j] >> 4) | static_cast<int>(((highBits >> (j + nibbleBytes)) & 1u) << 4);
        values[j] = static_cast<std::int8_t>(low - offset);
        values[j + nibbleBytes] = static_cast<std::int8_t>(high - offset);
    }
}

std::uint32_t highBitsAt(const std::uint8_t* p)
{
    std::uint32_t qh;
    std::memcpy(&qh, p, highBitsBytes);
    return qh;
}

} // namespace

Quantization::BlockValues Quantization::decodeBlock(WeightType type, const std::uint8_t* block)
{
    // Zeroed so that m is 0 for the types without an offset, which lets dequantize use one formula
    // for all of them.
    BlockValues b{};
    b.d = halfAt(block);
    const std::uint8_t* afterScale = block + halfBytes;
    switch (type) {
    case WeightType::Q8_0: std::memcpy(b.values, afterScale, weights); break;
    case WeightType::Q4_0: nibbleValues(afterScale, 0, 8, b.values); break;
    case WeightType::Q4_1:
        b.m = halfAt(afterScale);
        nibbleValues(afterScale + halfBytes, 0, 0, b.values);
        break;
    case WeightType::Q5_0: nibbleValues(afterScale + highBitsBytes, highBitsAt(afterScale), 16, b.values); break;
    case WeightType::Q5_1:
        b.m = halfAt(afterScale);
        nibbleValues(afterScale + halfBytes + highBitsBytes, highBitsAt(afterScale + halfBytes), 0, b.values);
        break;
    // These have no blocks, and dequantize deals with them before it gets here; the values stay
    // zero.
    case WeightType::F32:
    case WeightType::F16: break;
    }
    return b;
}

void Quantization::dequantize(WeightType type, const std::uint8_t* src, float* dst, std::size_t n)
{
    if (type == WeightType::F32) {
        std::memcpy(dst, src, n * sizeof(float));
        return;
    }
    if (type == WeightType::F16) {
        Half::toFloat(reinterpret_cast<const std::uint16_t*>(src), dst, n);
        return;
    }
#if TENSORKERNELS_X86
    if (type == WeightType::Q8_0 && CpuFeatures::hasAvx2()) {
        dequantizeQ8_0Avx2(src, dst, n / weights);
        return;
    }
#endif
    const std::size_t bytes = WeightTypeInfo::blockBytes(type);
    for (std::size_t b = 0; b < n / weights; ++b) {
        const BlockValues block = decodeBlock(type, src + b * bytes);
        for (std::size_t j = 0; j < weights; ++j)
            dst[b * weights + j] = static_cast<float>(block.values[j]) * block.d + block.m;
    }
}

std::vector<std::uint8_t> Quantization::quantizeQ8_0(const float* src, std::size_t n)
{
    std::vector<std::uint8_t> out(n / weights * q8_0Bytes);
    for (std::size_t b = 0; b < n / weights; ++b) {
        const float* x = src + b * weights;
        float amax = 0.0f;
        for (std::size_t j = 0; j < weights; ++j)
            amax = std::max(amax, std::fabs(x[j]));
        const float d = amax / 127.0f;
        // A block of zeros gets inverse 0 and thus codes 0, without a division by zero.
        const float inverse = d != 0.0f ? 1.0f / d : 0.0f;
        std::uint8_t* block = out.data() + b * q8_0Bytes;
        // The block stores the scale rounded to 16 bits, while the codes below are computed with
        // the unrounded one.
        const std::uint16_t dh = Half::fromFloat(d);
        std::memcpy(block, &dh, halfBytes);
        // With a largest magnitude of 2.54, d is 0.02 and 1.0 becomes code 50. lround takes halves
        // away from zero, unlike nearbyint in QuantizedRow, which by default takes them to even.
        for (std::size_t j = 0; j < weights; ++j)
            block[halfBytes + j] = static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(x[j] * inverse)));
    }
    return out;
}

} // namespace TensorKernels
