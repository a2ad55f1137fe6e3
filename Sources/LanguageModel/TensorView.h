#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace LanguageModel {

// One tensor of a safetensors file: its element type as the file names it ("BF16",
// "U32", ...), its shape and its bytes (row-major, little-endian, not aligned).
struct TensorView {
    std::string dtype;
    std::vector<std::size_t> shape;
    const std::uint8_t* data = nullptr;
    std::size_t bytes = 0;

    std::size_t elements() const;
};

} // namespace LanguageModel
