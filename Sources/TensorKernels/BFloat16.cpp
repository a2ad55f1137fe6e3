/*
 * Moves values between floats and 16-bit codes by shifting bit patterns, with memcpy in place of
 * pointer casts so that no aliasing or alignment rule is broken.
 */
#include "TensorKernels/BFloat16.h"

#include <cstring>

namespace TensorKernels {

float BFloat16::toFloat(std::uint16_t b)
{
    const std::uint32_t bits = static_cast<std::uint32_t>(b) << 16;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void BFloat16::toFloat(const std::uint8_t* src, float* dst, std::size_t n)
{
    // Word loads and shifts that the compiler turns into vector code.
    for (std::size_t i = 0; i < n; ++i) {
        std::uint16_t b;
        std::memcpy(&b, src + 2 * i, sizeof b);
        const std::uint32_t bits = static_cast<std::uint32_t>(b) << 16;
        std::memcpy(dst + i, &bits, sizeof bits);
    }
}

std::uint16_t BFloat16::fromFloat(float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    if ((bits & 0x7fffffffu) > 0x7f800000u) // NaN stays NaN, quiet
        return static_cast<std::uint16_t>((bits >> 16) | 0x40u);
    // Carries into the kept half when the dropped half exceeds 0x8000, or equals it and the kept
    // half is odd: 0x3f808000 gives 0x3f80, 0x3f818000 gives 0x3f82.
    bits += 0x7fffu + ((bits >> 16) & 1u);
    return static_cast<std::uint16_t>(bits >> 16);
}

} // namespace TensorKernels
