#pragma once

#include <cstddef>
#include <vector>

namespace TensorKernels {

// Rotary position embedding in the "rotate half" form: in every head of headDim values,
// value i and value i + headDim/2 turn as a pair by the angle position * base^(-2i/headDim).
// Holds the angles of a run of consecutive positions, so that every layer reuses them.
class RotaryEmbedding {
public:
    RotaryEmbedding(std::size_t headDim, double base, std::size_t firstPosition, std::size_t count);

    // Rotates `heads` heads side by side at x for the position firstPosition + index.
    void rotate(float* x, std::size_t heads, std::size_t index) const;

private:
    std::size_t half_;
    std::vector<float> cos_;
    std::vector<float> sin_;
};

} // namespace TensorKernels
