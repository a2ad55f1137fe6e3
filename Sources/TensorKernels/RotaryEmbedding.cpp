/*
 * Tabulates the cosines and sines once, one row of half_ values per position, so that rotate only
 * has to read the row of its index and changes nothing but x.
 */
#include "TensorKernels/RotaryEmbedding.h"

#include <cmath>

namespace TensorKernels {

RotaryEmbedding::RotaryEmbedding(std::size_t headDim, double base, std::size_t firstPosition, std::size_t count)
    : half_(headDim / 2), cos_(count * half_), sin_(count * half_)
{
    for (std::size_t i = 0; i < half_; ++i) {
        // The angles are worked out in double and narrowed only at the end. With headDim 4 and
        // base 10000, pair 1 gets 10000^(-0.5) = 0.01.
        const double frequency = std::pow(base, -2.0 * static_cast<double>(i) / static_cast<double>(headDim));
        for (std::size_t p = 0; p < count; ++p) {
            const double angle = static_cast<double>(firstPosition + p) * frequency;
            cos_[p * half_ + i] = static_cast<float>(std::cos(angle));
            sin_[p * half_ + i] = static_cast<float>(std::sin(angle));
        }
    }
}

void RotaryEmbedding::rotate(float* x, std::size_t heads, std::size_t index) const
{
    // index must be below the count given to the constructor; it is not checked.
    const float* c = cos_.data() + index * half_;
    const float* s = sin_.data() + index * half_;
    for (std::size_t h = 0; h < heads; ++h) {
        float* first = x + h * 2 * half_;
        float* second = first + half_;
        for (std::size_t i = 0; i < half_; ++i) {
            const float a = first[i];
            const float b = second[i];
            first[i] = a * c[i] - b * s[i];
            second[i] = b * c[i] + a * s[i];
        }
    }
}

} // namespace TensorKernels
