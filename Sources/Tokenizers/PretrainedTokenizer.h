#pragma once

#include "Tokenizers/Tokenizer.h"
#include "Tokenizers/TokenizerConfig.h"
#include "Tokenizers/TokenizerError.h"

#include <optional>
#include <string_view>
#include <vector>

class QString;

namespace Tokenizers {

// The model's tokenizer has no chat template to format messages with.
class MissingChatTemplate : public TokenizerError {
public:
    MissingChatTemplate();
};

// The tokenizer of a downloaded language model folder: `tokenizer.json` together with
// the markers and chat template of `tokenizer_config.json`.
class PretrainedTokenizer {
public:
    // Throws TokenizerError when either file is missing or unusable.
    static PretrainedTokenizer fromFolder(const QString& folder);

    PretrainedTokenizer(Tokenizer tokenizer, TokenizerConfig config);

    const Tokenizer& tokenizer() const { return tokenizer_; }
    const TokenizerConfig& config() const { return config_; }

    std::optional<int> beginOfSequenceId() const;
    std::optional<int> endOfSequenceId() const;
    std::optional<int> unknownId() const;

    // The prompt for one system and one user message with reasoning off. Throws
    // MissingChatTemplate without a template, TokenizerError for a template that is not
    // ChatML.
    std::vector<int> applyChatTemplate(std::string_view system, std::string_view user) const;

private:
    std::optional<int> idOf(const std::optional<std::string>& token) const;

    Tokenizer tokenizer_;
    TokenizerConfig config_;
};

} // namespace Tokenizers
