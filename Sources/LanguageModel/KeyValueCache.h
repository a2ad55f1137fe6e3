#pragma once

#include "TensorKernels/AlignedAllocator.h"

#include <cstddef>
#include <vector>

namespace LanguageModel {

// The keys and values every layer computed for the positions so far: per layer two
// row-major [positions x width] matrices. One cache belongs to one generation.
class KeyValueCache {
public:
    KeyValueCache(std::size_t layers, std::size_t width);

    std::size_t size() const { return positions_; }
    std::size_t width() const { return width_; }
    // Room for this many positions without moving the rows.
    void reserve(std::size_t positions);
    // Grows or shrinks to `positions` rows per matrix; new rows are for the caller to fill
    // (they are not cleared: a prompt's rows would otherwise be written twice).
    void resize(std::size_t positions);

    float* keys(std::size_t layer) { return keys_[layer].data(); }
    float* values(std::size_t layer) { return values_[layer].data(); }

private:
    std::size_t width_;
    std::size_t positions_ = 0;
    std::vector<TensorKernels::AlignedVector<float>> keys_;
    std::vector<TensorKernels::AlignedVector<float>> values_;
};

} // namespace LanguageModel
