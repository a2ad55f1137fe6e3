#include "Tokenizers/PieceCache.h"

namespace Tokenizers {

PieceCache::PieceCache(size_t capacity)
    : m_capacity(capacity)
{
}

bool PieceCache::lookup(std::string_view piece, std::vector<int>& out) const
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(piece);
    if (it == m_entries.end())
        return false;
    out.insert(out.end(), it->second.begin(), it->second.end());
    return true;
}

void PieceCache::store(std::string_view piece, std::span<const int> ids)
{
    const std::lock_guard lock(m_mutex);
    if (m_entries.size() >= m_capacity)
        m_entries.clear();
    m_entries.try_emplace(std::string(piece), ids.begin(), ids.end());
}

} // namespace Tokenizers
