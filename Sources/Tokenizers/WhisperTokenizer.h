#pragma once

#include "Tokenizers/Tokenizer.h"
#include "Tokenizers/WhisperSpecialTokens.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

class QString;

namespace Tokenizers {

// The tokenizer of a multilingual Whisper model: ranked text tokens (rank = id) with the
// GPT-2 split, followed by the control tokens of WhisperSpecialTokens.
class WhisperTokenizer {
public:
    // textTokens[rank] = token bytes, as a ggml model file lists them. Entries from id
    // 50257 on are ignored: those ids belong to the control tokens.
    // Throws TokenizerError for a vocabulary size without a control-token layout.
    WhisperTokenizer(std::vector<std::string> textTokens, int vocabularySize);

    // From a "base64 rank" vocabulary file.
    static WhisperTokenizer fromTiktokenFile(const QString& path, int vocabularySize);

    // Plain text only: "<|en|>" in the text is encoded as the characters it consists of.
    std::vector<int> encode(std::string_view text) const;
    // Text of the text tokens; control tokens and timestamps are left out.
    std::string decode(std::span<const int> ids) const;

    const WhisperSpecialTokens& specialTokens() const { return special_; }
    const Tokenizer& tokenizer() const { return tokenizer_; }

private:
    WhisperTokenizer(WhisperSpecialTokens special, std::vector<std::string> textTokens);

    WhisperSpecialTokens special_;
    Tokenizer tokenizer_;
};

} // namespace Tokenizers
