#pragma once

#include <optional>
#include <string>

class QByteArray;
class QString;

namespace Tokenizers {

// What `tokenizer_config.json` says about the marker tokens and the chat template.
struct TokenizerConfig {
    std::optional<std::string> beginOfSequenceToken;
    std::optional<std::string> endOfSequenceToken;
    std::optional<std::string> unknownToken;
    std::string chatTemplate; // empty when the model has none

    static TokenizerConfig read(const QString& path);     // throws TokenizerError
    static TokenizerConfig parse(const QByteArray& json); // throws TokenizerError
};

} // namespace Tokenizers
