#pragma once

#include "Tokenizers/PieceCache.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tokenizers {

// Byte-level BPE over raw bytes. A token id is an index into the byte-string table;
// merging is driven by a table of adjacent-pair priorities, which both vocabulary
// kinds reduce to: ranked vocabularies (the rank of a concatenation is its priority)
// and explicit merge lists (the list position is the priority).
class BytePairEncoder {
public:
    struct Merge {
        std::string left;
        std::string right;
    };

    // Ranks are the ids: tokenBytes[id] is the byte string of rank id. Empty entries are
    // placeholders that never take part in encoding.
    static BytePairEncoder fromRanks(std::vector<std::string> tokenBytes);

    // tokenBytes[id] as above; merges in priority order. With wholePieceFirst a piece that
    // is itself a token is emitted as that token without merging.
    static BytePairEncoder fromMerges(std::vector<std::string> tokenBytes, const std::vector<Merge>& merges,
                                      bool wholePieceFirst);

    // Appends the ids of one pre-split piece to out. Safe to call from several threads.
    void encodePiece(std::string_view piece, std::vector<int>& out) const;

    // Empty for ids outside the table.
    std::string_view tokenBytes(int id) const;
    int idOf(std::string_view bytes) const; // -1 when no token has these bytes
    int size() const { return static_cast<int>(tokens_.size()); }

private:
    struct PairMerge {
        uint32_t priority;
        int result;
    };
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    explicit BytePairEncoder(std::vector<std::string> tokenBytes, bool wholePieceFirst);
    static uint64_t pairKey(int left, int right)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(left)) << 32) | static_cast<uint32_t>(right);
    }
    const PairMerge* findMerge(int left, int right) const;
    void mergePiece(std::string_view piece, std::vector<int>& out) const;

    std::vector<std::string> tokens_;
    std::unordered_map<std::string, int, StringHash, std::equal_to<>> ids_;
    std::unordered_map<uint64_t, PairMerge> merges_;
    std::array<int, 256> byteIds_{};
    bool wholePieceFirst_;
    std::unique_ptr<PieceCache> cache_;
};

} // namespace Tokenizers
