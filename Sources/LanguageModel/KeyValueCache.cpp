/*
 * Resizes the matrices of all layers together, so that the one position count holds for each of
 * them.
 */
#include "LanguageModel/KeyValueCache.h"

namespace LanguageModel {

KeyValueCache::KeyValueCache(std::size_t layers, std::size_t width) : width_(width), keys_(layers), values_(layers) {}

void KeyValueCache::reserve(std::size_t positions)
{
    for (auto& k : keys_)
        k.reserve(positions * width_);
    for (auto& v : values_)
        v.reserve(positions * width_);
}

// Growing beyond the reserved room may move the rows, which makes earlier pointers from keys() and
// values() invalid.
void KeyValueCache::resize(std::size_t positions)
{
    for (auto& k : keys_)
        k.resize(positions * width_);
    for (auto& v : values_)
        v.resize(positions * width_);
    positions_ = positions;
}

} // namespace LanguageModel
