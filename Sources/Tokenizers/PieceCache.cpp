/*
 * Keeps ids by piece behind one mutex, held while ids are copied out, so a concurrent store cannot
 * clear them midway.
 */
#include "Tokenizers/PieceCache.h"

namespace Tokenizers {

PieceCache::PieceCache(size_t capacity) : capacity_(capacity) {}

bool PieceCache::lookup(std::string_view piece, std::vector<int>& out) const
{
    const std::lock_guard lock(mutex_);
    const auto it = entries_.find(piece);
    if (it == entries_.end())
        return false;
    out.insert(out.end(), it->second.begin(), it->second.end());
    return true;
}

void PieceCache::store(std::string_view piece, std::span<const int> ids)
{
    const std::lock_guard lock(mutex_);
    // Dropping everything avoids tracking age: with capacity 3, a fourth distinct piece ends up
    // alone in the map.
    if (entries_.size() >= capacity_)
        entries_.clear();
    entries_.try_emplace(std::string(piece), ids.begin(), ids.end());
}

} // namespace Tokenizers
