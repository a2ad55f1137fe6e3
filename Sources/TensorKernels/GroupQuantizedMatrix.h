#pragma once

#include <cstddef>
#include <cstdint>

namespace TensorKernels {

// A read-only view of a row-major [rows x cols] matrix in the affine 4-bit layout of MLX:
// each row is cols/8 little-endian 32-bit words, value k of a word in bits 4k..4k+3 (the
// first value in the lowest bits), and every group of 64 consecutive values of a row has
// a scale and a bias ([rows x cols/64] each, bfloat16 or binary16): value = scale * code + bias.
// The bytes belong to someone else (usually a mapped model file) and need no alignment.
struct GroupQuantizedMatrix {
    enum class ScaleType { BF16, F16 };
    static constexpr std::size_t groupSize = 64;
    static constexpr std::size_t groupBytes = groupSize / 2;

    const std::uint8_t* codes = nullptr;
    const std::uint8_t* scales = nullptr;
    const std::uint8_t* biases = nullptr;
    ScaleType scaleType = ScaleType::BF16;
    std::size_t rows = 0;
    std::size_t cols = 0; // a multiple of groupSize

    std::size_t groups() const { return cols / groupSize; }
    const std::uint8_t* rowCodes(std::size_t r) const { return codes + r * (cols / 2); }
    float scale(std::size_t r, std::size_t g) const { return scaleValue(scales, r * groups() + g); }
    float bias(std::size_t r, std::size_t g) const { return scaleValue(biases, r * groups() + g); }
    // The groups() scales and biases of row r as floats.
    void rowScales(std::size_t r, float* scalesOut, float* biasesOut) const;
    // Writes row r as cols floats.
    void dequantizeRow(std::size_t r, float* out) const;

private:
    float scaleValue(const std::uint8_t* table, std::size_t index) const;
};

} // namespace TensorKernels
