/*
 * Encodes pieces by repeatedly joining the adjacent pair with the lowest priority number. The two
 * factories fill merges_ from either ranks or a merge list, after the constructor has built the
 * lookups they need. Encoding then tries the whole piece, the cache and finally mergePiece, which
 * starts from single-byte tokens. After construction only the cache changes, and it does its own
 * locking.
 */
#include "Tokenizers/BytePairEncoder.h"

#include <queue>

namespace Tokenizers {

namespace {

// A node of a linked list kept in a vector: prev and next are indices, with -1 for no neighbour.
// Merging relinks nodes without moving them, so queued indices stay valid.
struct Symbol {
    int id;
    int prev;
    int next;
    bool alive;
};

// A possible merge as it looked when queued. The two ids are kept so that a later change to either
// symbol can be noticed when the entry is popped.
struct Candidate {
    uint32_t priority;
    int left;
    int leftId;
    int rightId;
    int result;

    // Lowest priority first; among equals the leftmost pair, so ties resolve left to right.
    bool operator>(const Candidate& other) const
    {
        return priority != other.priority ? priority > other.priority : left > other.left;
    }
};

// Long pieces are rare (runs of spaces or symbols) and would only crowd out words.
constexpr size_t longestCachedPiece = 32;
constexpr size_t cachedPieces = 8192;

} // namespace

BytePairEncoder::BytePairEncoder(std::vector<std::string> tokenBytes, bool wholePieceFirst)
    : tokens_(std::move(tokenBytes)),
      wholePieceFirst_(wholePieceFirst),
      cache_(std::make_unique<PieceCache>(cachedPieces))
{
    byteIds_.fill(-1);
    ids_.reserve(tokens_.size());
    for (int id = 0; id < static_cast<int>(tokens_.size()); ++id) {
        const std::string& bytes = tokens_[id];
        if (bytes.empty())
            continue;
        // Ids are visited in ascending order and try_emplace keeps the first, so among duplicate
        // byte strings the lowest id wins.
        ids_.try_emplace(bytes, id);
        if (bytes.size() == 1 && byteIds_[static_cast<unsigned char>(bytes[0])] < 0)
            byteIds_[static_cast<unsigned char>(bytes[0])] = id;
    }
}

BytePairEncoder BytePairEncoder::fromRanks(std::vector<std::string> tokenBytes)
{
    BytePairEncoder encoder(std::move(tokenBytes), true);
    // Every split of a token into two tokens is a pair that merges into it, at the rank
    // of the whole: merging the lowest-ranked concatenation first is then a pair merge.
    encoder.merges_.reserve(encoder.tokens_.size() * 4);
    for (int id = 0; id < encoder.size(); ++id) {
        std::string_view bytes = encoder.tokens_[id];
        // Skips empty entries, for which idOf gives -1, and later duplicates, for which it gives
        // the first id.
        if (encoder.idOf(bytes) != id)
            continue;
        // If "abc" has id 300, the cuts try "a" + "bc" and "ab" + "c"; each pair whose halves are
        // both tokens gets priority and result 300.
        for (size_t cut = 1; cut < bytes.size(); ++cut) {
            const int left = encoder.idOf(bytes.substr(0, cut));
            const int right = encoder.idOf(bytes.substr(cut));
            if (left >= 0 && right >= 0)
                encoder.merges_.try_emplace(pairKey(left, right), PairMerge{static_cast<uint32_t>(id), id});
        }
    }
    return encoder;
}

BytePairEncoder BytePairEncoder::fromMerges(std::vector<std::string> tokenBytes, const std::vector<Merge>& merges,
                                            bool wholePieceFirst)
{
    BytePairEncoder encoder(std::move(tokenBytes), wholePieceFirst);
    encoder.merges_.reserve(merges.size());
    for (size_t rank = 0; rank < merges.size(); ++rank) {
        const Merge& merge = merges[rank];
        const int left = encoder.idOf(merge.left);
        const int right = encoder.idOf(merge.right);
        const int result = encoder.idOf(merge.left + merge.right);
        // A merge with an unknown part or result is left out, yet still uses up its rank, so the
        // others keep their order. A repeated pair keeps its earliest rank.
        if (left >= 0 && right >= 0 && result >= 0)
            encoder.merges_.try_emplace(pairKey(left, right), PairMerge{static_cast<uint32_t>(rank), result});
    }
    return encoder;
}

const BytePairEncoder::PairMerge* BytePairEncoder::findMerge(int left, int right) const
{
    const auto it = merges_.find(pairKey(left, right));
    return it == merges_.end() ? nullptr : &it->second;
}

void BytePairEncoder::encodePiece(std::string_view piece, std::vector<int>& out) const
{
    if (piece.empty())
        return;
    // A single byte has no pair to merge, so a direct lookup gives the same id without touching
    // the cache.
    if (wholePieceFirst_ || piece.size() == 1) {
        if (const int id = idOf(piece); id >= 0) {
            out.push_back(id);
            return;
        }
    }
    if (piece.size() > longestCachedPiece) {
        mergePiece(piece, out);
        return;
    }
    if (cache_->lookup(piece, out))
        return;
    // out may already hold the ids of earlier pieces; only those appended from here on belong to
    // this one.
    const size_t first = out.size();
    mergePiece(piece, out);
    cache_->store(piece, std::span<const int>(out).subspan(first));
}

void BytePairEncoder::mergePiece(std::string_view piece, std::vector<int>& out) const
{
    std::vector<Symbol> symbols;
    symbols.reserve(piece.size());
    for (const char byte : piece) {
        const int id = byteIds_[static_cast<unsigned char>(byte)];
        if (id < 0)
            continue; // a byte the vocabulary cannot spell is dropped rather than guessed
        const int index = static_cast<int>(symbols.size());
        symbols.push_back({id, index - 1, index + 1, true});
    }
    if (symbols.empty())
        return;
    // The last node was linked to an index past the end, so the list has to be closed before
    // consider() follows next.
    symbols.back().next = -1;

    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<>> queue;
    const auto consider = [&](int left) {
        if (left < 0)
            return;
        const int right = symbols[left].next;
        if (right < 0)
            return;
        if (const PairMerge* merge = findMerge(symbols[left].id, symbols[right].id))
            queue.push({merge->priority, left, symbols[left].id, symbols[right].id, merge->result});
    };
    for (int i = 0; i + 1 < static_cast<int>(symbols.size()); ++i)
        consider(i);

    while (!queue.empty()) {
        const Candidate candidate = queue.top();
        queue.pop();
        Symbol& left = symbols[candidate.left];
        // Queue entries are not removed when a merge outdates them, so each is checked against the
        // current list here.
        if (!left.alive || left.id != candidate.leftId || left.next < 0)
            continue;
        Symbol& right = symbols[left.next];
        // Say "abc" has bc at priority 2 and ab at 5. Once bc is merged, the queued ab still finds
        // its left symbol unchanged, but the right one now carries the id of "bc", so the entry is
        // dropped.
        if (right.id != candidate.rightId)
            continue;
        left.id = candidate.result;
        right.alive = false;
        left.next = right.next;
        if (left.next >= 0)
            symbols[left.next].prev = candidate.left;
        // Only the pairs on either side of the merged symbol are new; the rest of the queue still
        // stands.
        consider(left.prev);
        consider(candidate.left);
    }

    // A merge keeps its left node and retires the right one, so node 0 survives and is the head of
    // the list.
    for (int i = 0; i >= 0; i = symbols[i].next)
        out.push_back(symbols[i].id);
}

std::string_view BytePairEncoder::tokenBytes(int id) const
{
    if (id < 0 || id >= size())
        return {};
    return tokens_[id];
}

int BytePairEncoder::idOf(std::string_view bytes) const
{
    const auto it = ids_.find(bytes);
    return it == ids_.end() ? -1 : it->second;
}

} // namespace Tokenizers
