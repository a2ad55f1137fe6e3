#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Tokenizers {

// The ids of the Whisper control tokens. They follow the 50,257 text tokens in a fixed
// order, so they depend only on the model's vocabulary size: 51865 (99 languages) or
// 51866 (100 languages, adding "yue").
struct WhisperSpecialTokens {
    static constexpr int textTokenCount = 50257;
    static constexpr int timestampCount = 1501; // <|0.00|> to <|30.00|> in steps of 0.02 s

    int vocabularySize = 0;
    int endOfText = 0;
    int startOfTranscript = 0;
    int firstLanguage = 0;
    int languageCount = 0;
    int translate = 0;
    int transcribe = 0;
    int startOfLm = 0;
    int startOfPrevious = 0;
    int noSpeech = 0;
    int noTimestamps = 0;
    int timestampBegin = 0;

    // None for a size that leaves no room for 1 to 100 language tokens.
    static std::optional<WhisperSpecialTokens> forVocabularySize(int vocabularySize);

    // Language codes in token order; the first languageCount of them are the model's.
    static std::span<const std::string_view> allLanguageCodes();
    std::span<const std::string_view> languageCodes() const;

    std::optional<int> languageToken(std::string_view code) const;
    std::optional<std::string_view> languageCode(int token) const; // for a language token
    bool isLanguageToken(int token) const;

    // Every control token with its text ("<|endoftext|>", "<|de|>", "<|0.02|>", ...).
    std::vector<std::pair<int, std::string>> names() const;
};

} // namespace Tokenizers
