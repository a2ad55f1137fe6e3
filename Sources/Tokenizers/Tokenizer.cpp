/*
 * Converts text to token ids and back around a byte-pair model. Encoding cuts the text at added
 * tokens, and the stretches between them go through optional NFC normalisation, the pre-tokenizer
 * and the model, in that order. Decoding joins the bytes of the ids and only then forms UTF-8.
 * Lookups by id or text ask the added tokens first, so they take precedence over model entries.
 */
#include "Tokenizers/Tokenizer.h"

#include "Tokenizers/TokenizerError.h"
#include "Tokenizers/Utf8.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <algorithm>

namespace Tokenizers {

namespace {

// Returns the input unchanged when it is already in NFC or when ICU cannot normalise it; only a
// missing normaliser instance throws.
std::string normalizeNfc(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        throw TokenizerError(std::string("Unicode normalisation unavailable: ") + u_errorName(status));
    const icu::StringPiece input(text.data(), static_cast<int32_t>(text.size()));
    if (nfc->isNormalizedUTF8(input, status) && U_SUCCESS(status))
        return std::string(text);
    // ICU functions do nothing when entered with a failed status, so an error from the check above
    // must be cleared first.
    status = U_ZERO_ERROR;
    std::string result;
    icu::StringByteSink<std::string> sink(&result, static_cast<int32_t>(text.size()));
    nfc->normalizeUTF8(0, input, sink, nullptr, status);
    if (U_FAILURE(status))
        return std::string(text);
    return result;
}

} // namespace

// model_ is declared before vocabularySize_, so its size is read after the move has filled it. The
// lookup maps hold indexes into addedTokens_, not pointers, and so stay valid when a Tokenizer is
// copied or moved.
Tokenizer::Tokenizer(BytePairEncoder model, PreTokenizer preTokenizer, std::vector<AddedToken> addedTokens,
                     bool normalizeNfc)
    : model_(std::move(model)),
      preTokenizer_(std::move(preTokenizer)),
      addedTokens_(std::move(addedTokens)),
      normalizeNfc_(normalizeNfc),
      vocabularySize_(model_.size())
{
    for (size_t i = 0; i < addedTokens_.size(); ++i) {
        const AddedToken& token = addedTokens_[i];
        if (token.id < 0 || token.content.empty())
            throw TokenizerError("added token with an empty text or a negative id");
        // With duplicate contents or ids, the first entry keeps the key.
        addedByContent_.try_emplace(token.content, i);
        addedById_.try_emplace(token.id, i);
        addedLengths_.insert(token.content.size());
        addedFirstBytes_.set(static_cast<unsigned char>(token.content.front()));
        // Added ids may lie beyond the model: a model of size 100 and an added id 104 give 105.
        vocabularySize_ = std::max(vocabularySize_, token.id + 1);
    }
}

std::vector<int> Tokenizer::encode(std::string_view text) const
{
    std::vector<int> ids;
    size_t position = 0;
    // For "a<|im_end|>b" with that marker added, the match is at 1 with length 10: "a" is encoded,
    // the id is pushed, and the search resumes at 11. Matching sees the text before normalisation.
    while (const auto match = findAddedToken(text, position)) {
        encodePlain(text.substr(position, match->position - position), ids);
        ids.push_back(match->id);
        position = match->position + match->length;
    }
    encodePlain(text.substr(position), ids);
    return ids;
}

std::vector<int> Tokenizer::encodeOrdinary(std::string_view text) const
{
    std::vector<int> ids;
    encodePlain(text, ids);
    return ids;
}

// Leftmost match; at one position the longest token wins.
std::optional<Tokenizer::AddedMatch> Tokenizer::findAddedToken(std::string_view text, size_t from) const
{
    for (size_t position = from; position < text.size(); ++position) {
        if (!addedFirstBytes_.test(static_cast<unsigned char>(text[position])))
            continue;
        // Lengths run from longest to shortest, so the first hit is the longest token at this
        // position.
        for (const size_t length : addedLengths_) {
            if (length > text.size() - position)
                continue;
            const auto it = addedByContent_.find(text.substr(position, length));
            if (it != addedByContent_.end())
                return AddedMatch{position, length, addedTokens_[it->second].id};
        }
    }
    return std::nullopt;
}

void Tokenizer::encodePlain(std::string_view text, std::vector<int>& out) const
{
    if (text.empty())
        return;
    // Declared outside the branch because text becomes a view of it and is read until the loop
    // ends.
    std::string normalized;
    if (normalizeNfc_) {
        normalized = normalizeNfc(text);
        text = normalized;
    }
    for (const std::string_view piece : preTokenizer_.split(text))
        model_.encodePiece(piece, out);
}

std::string Tokenizer::decode(std::span<const int> ids, bool skipSpecialTokens) const
{
    std::string bytes;
    // Bytes are joined before decoding because a character may span tokens: C3 and A9 from two ids
    // form one "é", but decoded separately would give two U+FFFD.
    for (const int id : ids)
        bytes += bytesOf(id, skipSpecialTokens);
    return Utf8::decodeLossy(bytes);
}

std::string_view Tokenizer::bytesOf(int id, bool skipSpecialTokens) const
{
    if (const AddedToken* token = addedToken(id))
        return token->special && skipSpecialTokens ? std::string_view() : std::string_view(token->content);
    return model_.tokenBytes(id);
}

std::optional<int> Tokenizer::tokenToId(std::string_view token) const
{
    if (const auto it = addedByContent_.find(token); it != addedByContent_.end())
        return addedTokens_[it->second].id;
    if (const int id = model_.idOf(token); id >= 0)
        return id;
    return std::nullopt;
}

std::optional<std::string> Tokenizer::idToToken(int id) const
{
    if (const AddedToken* token = addedToken(id))
        return token->content;
    const std::string_view bytes = model_.tokenBytes(id);
    // A rank without bytes, such as a gap in the vocabulary, counts as having no token.
    if (bytes.empty())
        return std::nullopt;
    return std::string(bytes);
}

bool Tokenizer::isSpecial(int id) const
{
    const AddedToken* token = addedToken(id);
    return token && token->special;
}

const AddedToken* Tokenizer::addedToken(int id) const
{
    const auto it = addedById_.find(id);
    return it == addedById_.end() ? nullptr : &addedTokens_[it->second];
}

} // namespace Tokenizers
