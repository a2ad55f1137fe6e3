/*
 * Decodes the 16-bit scales and biases and the 4-bit codes of a matrix view into floats, one
 * value, one row of scales or one row of weights at a time, holding no state beyond the view's
 * pointers.
 */
#include "TensorKernels/GroupQuantizedMatrix.h"

#include "TensorKernels/BFloat16.h"
#include "TensorKernels/Half.h"

#include <cstring>

namespace TensorKernels {

float GroupQuantizedMatrix::scaleValue(const std::uint8_t* table, std::size_t index) const
{
    std::uint16_t bits;
    // The copy lets the table start at an odd address, where reading through a uint16_t pointer
    // would be undefined.
    std::memcpy(&bits, table + 2 * index, 2);
    return scaleType == ScaleType::BF16 ? BFloat16::toFloat(bits) : Half::toFloat(bits);
}

void GroupQuantizedMatrix::rowScales(std::size_t r, float* scalesOut, float* biasesOut) const
{
    const std::size_t n = groups();
    // In bytes, two per entry: with 2048 columns n is 32, so row 3 starts at byte 192.
    const std::size_t offset = 2 * r * n;
    if (scaleType == ScaleType::BF16) {
        BFloat16::toFloat(scales + offset, scalesOut, n);
        BFloat16::toFloat(biases + offset, biasesOut, n);
        return;
    }
    // binary16 loads need no alignment either: the conversion reads with unaligned loads.
    Half::toFloat(reinterpret_cast<const std::uint16_t*>(scales + offset), scalesOut, n);
    Half::toFloat(reinterpret_cast<const std::uint16_t*>(biases + offset), biasesOut, n);
}

void GroupQuantizedMatrix::dequantizeRow(std::size_t r, float* out) const
{
    const std::uint8_t* bytes = rowCodes(r);
    for (std::size_t g = 0; g < groups(); ++g) {
        const float s = scale(r, g);
        const float b = bias(r, g);
        for (std::size_t j = 0; j < groupBytes; ++j) {
            // The low nibble is the earlier value: byte 0x5a with scale 0.5 and bias -2 gives 3.0,
            // then 0.5.
            const std::uint8_t byte = bytes[g * groupBytes + j];
            out[g * groupSize + 2 * j] = s * static_cast<float>(byte & 0x0f) + b;
            out[g * groupSize + 2 * j + 1] = s * static_cast<float>(byte >> 4) + b;
        }
    }
}

} // namespace TensorKernels
