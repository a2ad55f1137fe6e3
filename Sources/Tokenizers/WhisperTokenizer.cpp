/*
 * Turns a vocabulary size and a ranked token list into a working tokenizer and forwards encoding
 * and decoding to it. The layout for the size is looked up first and then handed to the private
 * constructor, so an unsupported size throws before any encoder is built.
 */
#include "Tokenizers/WhisperTokenizer.h"

#include "Tokenizers/TiktokenVocabulary.h"
#include "Tokenizers/TokenizerError.h"

#include <QString>

namespace Tokenizers {

namespace {

WhisperSpecialTokens requireLayout(int vocabularySize)
{
    const auto special = WhisperSpecialTokens::forVocabularySize(vocabularySize);
    if (!special)
        throw TokenizerError("unsupported Whisper vocabulary size " + std::to_string(vocabularySize));
    return *special;
}

std::vector<AddedToken> controlTokens(const WhisperSpecialTokens& special)
{
    std::vector<AddedToken> tokens;
    for (auto& [id, name] : special.names())
        tokens.push_back({id, std::move(name), true});
    return tokens;
}

std::vector<std::string> textTokensOnly(std::vector<std::string> tokens)
{
    // A shorter list passes through unchanged. Cutting the tail leaves the remaining positions
    // alone, so rank still equals id.
    if (tokens.size() > WhisperSpecialTokens::textTokenCount)
        tokens.resize(WhisperSpecialTokens::textTokenCount);
    return tokens;
}

} // namespace

WhisperTokenizer::WhisperTokenizer(std::vector<std::string> textTokens, int vocabularySize)
    : WhisperTokenizer(requireLayout(vocabularySize), std::move(textTokens))
{
}

// The trimming has to come before the ranks are made: a text token left in the upper range would
// share its id with a control token.
WhisperTokenizer::WhisperTokenizer(WhisperSpecialTokens special, std::vector<std::string> textTokens)
    : special_(special),
      tokenizer_(BytePairEncoder::fromRanks(textTokensOnly(std::move(textTokens))),
                 PreTokenizer(PreTokenizer::whisperPattern), controlTokens(special), false)
{
}

WhisperTokenizer WhisperTokenizer::fromTiktokenFile(const QString& path, int vocabularySize)
{
    return WhisperTokenizer(TiktokenVocabulary::read(path), vocabularySize);
}

std::vector<int> WhisperTokenizer::encode(std::string_view text) const
{
    return tokenizer_.encodeOrdinary(text);
}

std::string WhisperTokenizer::decode(std::span<const int> ids) const
{
    return tokenizer_.decode(ids, true);
}

} // namespace Tokenizers
