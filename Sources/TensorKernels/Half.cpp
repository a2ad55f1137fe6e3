/*
 * Converts between binary16 and float by moving sign, exponent and mantissa bits with integer
 * operations. Single values take the scalar functions; arrays go through F16C eight at a time
 * where the CPU check passes, with the scalar conversion finishing the tail or doing all the work
 * elsewhere.
 */
#include "TensorKernels/Half.h"

#include "TensorKernels/CpuFeatures.h"

#include <cstring>

#if TENSORKERNELS_X86
#include <immintrin.h>
#endif

namespace TensorKernels {

float Half::toFloat(std::uint16_t h)
{
    const std::uint32_t sign = static_cast<std::uint32_t>(h & 0x8000u) << 16;
    std::uint32_t exponent = (h >> 10) & 0x1fu;
    std::uint32_t mantissa = h & 0x3ffu;
    std::uint32_t bits;
    if (exponent == 0x1f) {
        bits = sign | 0x7f800000u | (mantissa << 13);
    } else if (exponent != 0) {
        // The exponent biases are 127 and 15, hence the 112: 0x3c00 has exponent 15, which becomes
        // 127, giving 1.0.
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        bits = sign;
    } else {
        // A subnormal half is a normal float, so its leading one is shifted up to the implicit
        // bit. Mantissa 1 takes ten shifts and ends at exponent 103, which is 2^-24.
        exponent = 113;
        while ((mantissa & 0x400u) == 0) {
            mantissa <<= 1;
            --exponent;
        }
        bits = sign | (exponent << 23) | ((mantissa & 0x3ffu) << 13);
    }
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

std::uint16_t Half::fromFloat(float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const std::uint32_t absBits = bits & 0x7fffffffu;
    if (absBits >= 0x7f800000u) // infinity or NaN
        return sign | 0x7c00u | (absBits > 0x7f800000u ? 0x200u : 0u);
    // The bound is 65520, halfway between 65504 and 65536; the tie goes to infinity, and nothing
    // below it can round past 0x7bff.
    if (absBits >= 0x477ff000u) // rounds to a value beyond the largest half
        return sign | 0x7c00u;
    if (absBits < 0x38800000u) { // subnormal half or zero
        // Below 2^-25, half of the smallest subnormal, everything rounds to a signed zero. This
        // also keeps the shift below at 24 or less.
        if (absBits < 0x33000000u)
            return sign;
        const std::uint32_t mantissa = (absBits & 0x7fffffu) | 0x800000u;
        const int shift = 126 - static_cast<int>(absBits >> 23);
        std::uint32_t half = mantissa >> shift;
        const std::uint32_t rest = mantissa & ((1u << shift) - 1);
        const std::uint32_t halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1u)))
            ++half;
        return sign | static_cast<std::uint16_t>(half);
    }
    std::uint32_t half = ((absBits >> 23) - 112) << 10 | ((absBits >> 13) & 0x3ffu);
    const std::uint32_t rest = absBits & 0x1fffu;
    // Ties go to the even neighbour. A carry out of the mantissa correctly raises the exponent:
    // 0x3bff plus one is 0x3c00, or 1.0.
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u)))
        ++half;
    return sign | static_cast<std::uint16_t>(half);
}

#if TENSORKERNELS_X86

namespace {

__attribute__((target("avx2,f16c"))) void toFloatF16c(const std::uint16_t* src, float* dst, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(dst + i, _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i))));
    for (; i < n; ++i)
        dst[i] = Half::toFloat(src[i]);
}

} // namespace

#endif

void Half::toFloat(const std::uint16_t* src, float* dst, std::size_t n)
{
#if TENSORKERNELS_X86
    if (CpuFeatures::hasAvx2()) {
        toFloatF16c(src, dst, n);
        return;
    }
#endif
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = toFloat(src[i]);
}

} // namespace TensorKernels
