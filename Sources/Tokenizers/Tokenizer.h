#pragma once

#include "Tokenizers/BytePairEncoder.h"
#include "Tokenizers/PreTokenizer.h"

#include <bitset>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Tokenizers {

// A token that is matched as a whole in the text before splitting (markers such as
// "<|im_end|>" or "<think>"). Special ones are dropped by decoding that skips specials.
struct AddedToken {
    int id;
    std::string content;
    bool special;
};

// Byte-level BPE tokenizer: added tokens, optional NFC normalisation, pre-split, merges.
// All text is UTF-8. Safe to share between threads: only an internal cache changes.
class Tokenizer {
public:
    Tokenizer(BytePairEncoder model, PreTokenizer preTokenizer, std::vector<AddedToken> addedTokens, bool normalizeNfc);

    // Added tokens in the text become their ids; the rest is encoded as plain text. Both
    // throw TokenizerError when the split pattern gives up on the text.
    std::vector<int> encode(std::string_view text) const;
    // The whole text as plain text: marker-like text never turns into a marker token.
    std::vector<int> encodeOrdinary(std::string_view text) const;

    // Concatenated token bytes as UTF-8; bytes that do not form valid UTF-8 become U+FFFD.
    // Ids that name no token contribute nothing.
    std::string decode(std::span<const int> ids, bool skipSpecialTokens) const;
    // The raw bytes one id contributes to decoded text (a token may end inside a character).
    std::string_view bytesOf(int id, bool skipSpecialTokens) const;

    // Tokens are named by their raw bytes (vocabulary tokens) or their text (added tokens).
    std::optional<int> tokenToId(std::string_view token) const;
    std::optional<std::string> idToToken(int id) const;
    bool isSpecial(int id) const;
    // One past the highest id.
    int vocabularySize() const { return vocabularySize_; }

private:
    struct AddedMatch {
        size_t position;
        size_t length;
        int id;
    };
    std::optional<AddedMatch> findAddedToken(std::string_view text, size_t from) const;
    void encodePlain(std::string_view text, std::vector<int>& out) const;
    const AddedToken* addedToken(int id) const;

    BytePairEncoder model_;
    PreTokenizer preTokenizer_;
    std::vector<AddedToken> addedTokens_;
    bool normalizeNfc_;
    int vocabularySize_;
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    std::unordered_map<std::string, size_t, StringHash, std::equal_to<>> addedByContent_;
    std::unordered_map<int, size_t> addedById_;
    std::set<size_t, std::greater<>> addedLengths_;
    std::bitset<256> addedFirstBytes_;
};

} // namespace Tokenizers
