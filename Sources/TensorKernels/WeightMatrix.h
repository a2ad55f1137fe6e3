#pragma once

#include "TensorKernels/WeightType.h"

#include <cstddef>
#include <cstdint>

namespace TensorKernels {

// A read-only view of a row-major weight matrix [rows x cols] stored in any
// WeightType; the bytes belong to someone else (usually a mapped model file).
struct WeightMatrix {
    WeightType type = WeightType::F32;
    const std::uint8_t* data = nullptr;
    std::size_t rows = 0;
    std::size_t cols = 0;

    std::size_t rowBytes() const { return WeightTypeInfo::rowBytes(type, cols); }
    const std::uint8_t* row(std::size_t r) const { return data + r * rowBytes(); }
    // Writes row r as cols floats.
    void dequantizeRow(std::size_t r, float* out) const;
};

} // namespace TensorKernels
