#pragma once

#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Tokenizers {

// Remembers the ids of recently encoded pieces: text repeats the same words, and merging
// a piece costs far more than looking it up. Bounded; emptied when full. Thread-safe.
class PieceCache {
public:
    explicit PieceCache(size_t capacity);

    // Appends the cached ids to out; false when the piece is not cached.
    bool lookup(std::string_view piece, std::vector<int>& out) const;
    void store(std::string_view piece, std::span<const int> ids);

private:
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::vector<int>, StringHash, std::equal_to<>> entries_;
    size_t capacity_;
};

} // namespace Tokenizers
