#include "TensorKernels/Quantization.h"

#include "TensorKernels/CpuFeatures.h"
#include "TensorKernels/Half.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>

namespace {

float halfAt(const std::uint8_t* p)
{
    std::uint16_t h;
    std::memcpy(&h, p, 2);
    return Half::toFloat(h);
}

void dequantizeQ8_0(const std::uint8_t* block, float* out)
{
    const float d = halfAt(block);
    const auto* q = reinterpret_cast<const std::int8_t*>(block + 2);
    for (int j = 0; j < 32; ++j)
        out[j] = static_cast<float>(q[j]) * d;
}

__attribute__((target("avx2,f16c"))) void dequantizeQ8_0Avx2(const std::uint8_t* src, float* dst, std::size_t blocks)
{
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::uint8_t* block = src + b * 34;
        std::uint16_t dh;
        std::memcpy(&dh, block, 2);
        const __m256 d = _mm256_set1_ps(_cvtsh_ss(dh));
        for (int part = 0; part < 4; ++part) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(block + 2 + part * 8));
            const __m256 q = _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(bytes));
            _mm256_storeu_ps(dst + b * 32 + part * 8, _mm256_mul_ps(q, d));
        }
    }
}

// Q4_x and Q5_x share the nibble layout; offset, scale and the fifth bits differ.
void dequantizeNibbles(const std::uint8_t* nibbles, std::uint32_t highBits, float d, float m, int offset, float* out)
{
    for (int j = 0; j < 16; ++j) {
        const int low = (nibbles[j] & 0x0f) | static_cast<int>(((highBits >> j) & 1u) << 4);
        const int high = (nibbles[j] >> 4) | static_cast<int>(((highBits >> (j + 16)) & 1u) << 4);
        out[j] = static_cast<float>(low - offset) * d + m;
        out[j + 16] = static_cast<float>(high - offset) * d + m;
    }
}

void dequantizeBlock(WeightType type, const std::uint8_t* block, float* out)
{
    std::uint32_t qh = 0;
    switch (type) {
    case WeightType::Q8_0:
        dequantizeQ8_0(block, out);
        return;
    case WeightType::Q4_0:
        dequantizeNibbles(block + 2, 0, halfAt(block), 0.0f, 8, out);
        return;
    case WeightType::Q4_1:
        dequantizeNibbles(block + 4, 0, halfAt(block), halfAt(block + 2), 0, out);
        return;
    case WeightType::Q5_0:
        std::memcpy(&qh, block + 2, 4);
        dequantizeNibbles(block + 6, qh, halfAt(block), 0.0f, 16, out);
        return;
    case WeightType::Q5_1:
        std::memcpy(&qh, block + 4, 4);
        dequantizeNibbles(block + 8, qh, halfAt(block), halfAt(block + 2), 0, out);
        return;
    case WeightType::F32:
    case WeightType::F16:
        return;
    }
}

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
    if (type == WeightType::Q8_0 && CpuFeatures::hasAvx2()) {
        dequantizeQ8_0Avx2(src, dst, n / 32);
        return;
    }
    const std::size_t bytes = WeightTypeInfo::blockBytes(type);
    for (std::size_t b = 0; b < n / 32; ++b)
        dequantizeBlock(type, src + b * bytes, dst + b * 32);
}

std::vector<std::uint8_t> Quantization::quantizeQ8_0(const float* src, std::size_t n)
{
    std::vector<std::uint8_t> out(n / 32 * 34);
    for (std::size_t b = 0; b < n / 32; ++b) {
        const float* x = src + b * 32;
        float amax = 0.0f;
        for (int j = 0; j < 32; ++j)
            amax = std::max(amax, std::fabs(x[j]));
        const float d = amax / 127.0f;
        const float inverse = d != 0.0f ? 1.0f / d : 0.0f;
        std::uint8_t* block = out.data() + b * 34;
        const std::uint16_t dh = Half::fromFloat(d);
        std::memcpy(block, &dh, 2);
        for (int j = 0; j < 32; ++j)
            block[2 + j] = static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(x[j] * inverse)));
    }
    return out;
}
