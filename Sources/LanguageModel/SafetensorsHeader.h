#pragma once

#include "LanguageModel/TensorView.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace LanguageModel {

// The table of contents of a safetensors file: an 8-byte little-endian length, a JSON
// object of that length naming each tensor's dtype, shape and [begin, end) byte offsets
// after the header, then the data. Every field and offset is checked: known dtypes only,
// sizes that equal the shape's, offsets inside the data, no two tensors sharing a byte.
namespace SafetensorsHeader {

// Throws ModelError with the reason, naming the file as `name`.
std::map<std::string, TensorView> parse(const std::uint8_t* file, std::size_t size, const std::string& name);

} // namespace SafetensorsHeader

} // namespace LanguageModel
