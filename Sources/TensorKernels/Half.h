#pragma once

#include <cstddef>
#include <cstdint>

// IEEE binary16 conversion, round to nearest even (what F16C does).
class Half {
public:
    static float toFloat(std::uint16_t h);
    static std::uint16_t fromFloat(float f);
    static void toFloat(const std::uint16_t* src, float* dst, std::size_t n);
};
