/*
 * Turns float values into the bytes of a given weight type, so that tests can build weights in
 * each storage form from the same numbers.
 */
#pragma once

#include "TensorKernels/Half.h"
#include "TensorKernels/Quantization.h"
#include "TensorKernels/WeightType.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Values stored as a weight type: F32, F16 or Q8_0.
inline std::vector<std::uint8_t> encode(TensorKernels::WeightType type, const std::vector<float>& values)
{
    using TensorKernels::WeightType;
    std::vector<std::uint8_t> bytes;
    if (type == WeightType::F32) {
        bytes.resize(values.size() * 4);
        std::memcpy(bytes.data(), values.data(), bytes.size());
    } else if (type == WeightType::F16) {
        bytes.resize(values.size() * 2);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const std::uint16_t h = TensorKernels::Half::fromFloat(values[i]);
            // Copied as raw bytes in the machine's own order, two for each value.
            std::memcpy(bytes.data() + 2 * i, &h, 2);
        }
    } else {
        // Reached for every type but F32 and F16, so callers must pass one of the three named
        // above.
        bytes = TensorKernels::Quantization::quantizeQ8_0(values.data(), values.size());
    }
    return bytes;
}
