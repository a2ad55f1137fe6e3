/*
 * Joins a tokenizer with its configuration, both read from one model folder. The configuration
 * names special tokens as strings, and these are looked up in the vocabulary on each request. Chat
 * prompts come from ChatMl's fixed layout; the configured template only decides whether that
 * layout may be used.
 */
#include "Tokenizers/PretrainedTokenizer.h"

#include "Tokenizers/ChatMl.h"
#include "Tokenizers/TokenizerJson.h"

#include <QDir>

namespace Tokenizers {

MissingChatTemplate::MissingChatTemplate() : TokenizerError("the tokenizer has no chat template") {}

PretrainedTokenizer PretrainedTokenizer::fromFolder(const QString& folder)
{
    const QDir directory(folder);
    return PretrainedTokenizer(TokenizerJson::read(directory.filePath(QStringLiteral("tokenizer.json"))),
                               TokenizerConfig::read(directory.filePath(QStringLiteral("tokenizer_config.json"))));
}

PretrainedTokenizer::PretrainedTokenizer(Tokenizer tokenizer, TokenizerConfig config)
    : tokenizer_(std::move(tokenizer)), config_(std::move(config))
{
}

std::optional<int> PretrainedTokenizer::beginOfSequenceId() const
{
    return idOf(config_.beginOfSequenceToken);
}

std::optional<int> PretrainedTokenizer::endOfSequenceId() const
{
    return idOf(config_.endOfSequenceToken);
}

std::optional<int> PretrainedTokenizer::unknownId() const
{
    return idOf(config_.unknownToken);
}

std::optional<int> PretrainedTokenizer::idOf(const std::optional<std::string>& token) const
{
    // The result is empty both when the configuration names no such token and when the vocabulary
    // does not hold it.
    return token ? tokenizer_.tokenToId(*token) : std::nullopt;
}

std::vector<int> PretrainedTokenizer::applyChatTemplate(std::string_view system, std::string_view user) const
{
    // Tested before the marker search, which would also fail on an empty template and hide the
    // more specific exception from callers.
    if (config_.chatTemplate.empty())
        throw MissingChatTemplate();
    if (config_.chatTemplate.find("<|im_start|>") == std::string::npos)
        throw TokenizerError("the chat template is not ChatML");
    return ChatMl::encode(tokenizer_, system, user);
}

} // namespace Tokenizers
