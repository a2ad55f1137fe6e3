#pragma once

#include <cstddef>
#include <random>
#include <vector>

// n normally distributed values, the same for the same seed.
inline std::vector<float> randomFloats(std::size_t n, unsigned seed, float scale = 1.0f)
{
    std::mt19937 generator(seed);
    std::normal_distribution<float> normal(0.0f, scale);
    std::vector<float> values(n);
    for (float& v : values)
        v = normal(generator);
    return values;
}
