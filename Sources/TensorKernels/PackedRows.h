#pragma once

#include "TensorKernels/AlignedAllocator.h"

#include <cstddef>
#include <cstdint>

namespace TensorKernels {

// A panel of weight rows laid out for the tile kernels of one family: the rows in vectors of
// `lanes` rows, the lanes of a register, the last vector's rows past `rows` zeros. The
// integer form holds per vector, group and quad of four consecutive values the lanes' four
// 8-bit codes side by side, and per vector and group the lanes' scales and offsets:
// weight = scale * code + offset. The float form holds per vector and column the lanes'
// values side by side. The order of the values within a group is the order of the
// QuantizedActivations they meet.
struct PackedRows {
    std::size_t lanes = 1;
    std::size_t vectors = 0;
    std::size_t rows = 0;
    std::size_t cols = 0;
    std::size_t groupSize = 0;         // integer form: values that share a scale
    AlignedVector<std::uint8_t> codes; // integer form: [vector][group][quad][lane][4]
    AlignedVector<float> scales;       // integer form: [vector][group][lane]
    AlignedVector<float> offsets;      // integer form: [vector][group][lane]; empty when all are 0
    AlignedVector<float> values;       // float form: [vector][col][lane]

    std::size_t groups() const { return cols / groupSize; }
    std::size_t paddedRows() const { return vectors * lanes; }

    // Sizes the panel for count rows of cols values in vectors of `laneCount` rows.
    void shapeFor(std::size_t laneCount, std::size_t count, std::size_t columns)
    {
        lanes = laneCount;
        rows = count;
        cols = columns;
        vectors = (count + laneCount - 1) / laneCount;
    }
};

} // namespace TensorKernels
