/*
 * Derives the ids of the Whisper control tokens from the vocabulary size alone. What remains after
 * the text tokens, fixed control tokens and timestamps is the number of languages, and the other
 * ids follow by counting upwards. Lookups between codes and ids rest on firstLanguage,
 * languageCount and one shared code table, so an object should come from forVocabularySize.
 */
#include "Tokenizers/WhisperSpecialTokens.h"

#include <algorithm>
#include <array>

namespace Tokenizers {

namespace {

// Position is meaning here: entry i has the id firstLanguage + i, so inserting or reordering codes
// would shift the ids of others. "yue" is last, so a model with 99 languages simply uses the table
// without it.
constexpr std::array<std::string_view, 100> languageCodeOrder{
    "en", "zh", "de", "es", "ru", "ko", "fr", "ja", "pt",  "tr", "pl", "ca", "nl", "ar", "sv",  "it", "id",
    "hi", "fi", "vi", "he", "uk", "el", "ms", "cs", "ro",  "da", "hu", "ta", "no", "th", "ur",  "hr", "bg",
    "lt", "la", "mi", "ml", "cy", "sk", "te", "fa", "lv",  "bn", "sr", "az", "sl", "kn", "et",  "mk", "br",
    "eu", "is", "hy", "ne", "mn", "bs", "kk", "sq", "sw",  "gl", "mr", "pa", "si", "km", "sn",  "yo", "so",
    "af", "oc", "ka", "be", "tg", "sd", "gu", "am", "yi",  "lo", "uz", "fo", "ht", "ps", "tk",  "nn", "mt",
    "sa", "lb", "my", "bo", "tl", "mg", "as", "tt", "haw", "ln", "ha", "ba", "jw", "su", "yue",
};

// endoftext, startoftranscript, translate, transcribe, startoflm, startofprev,
// nospeech, notimestamps
constexpr int controlTokenCount = 8;

// Timestamps step by 0.02 s: index 1 is "<|0.02|>", index 1500 is "<|30.00|>".
std::string timestampName(int index)
{
    // Fifty steps make a second. Index 75 gives 25 * 2 = 50 hundredths and 75 / 50 = 1 second, so
    // "<|1.50|>"; below ten, the extra zero keeps two decimals.
    const int hundredths = (index % 50) * 2;
    return "<|" + std::to_string(index / 50) + (hundredths < 10 ? ".0" : ".") + std::to_string(hundredths) + "|>";
}

} // namespace

std::optional<WhisperSpecialTokens> WhisperSpecialTokens::forVocabularySize(int vocabularySize)
{
    // For 51865 this is 51865 - 50257 - 8 - 1501 = 99.
    const int languages = vocabularySize - textTokenCount - controlTokenCount - timestampCount;
    if (languages < 1 || languages > static_cast<int>(languageCodeOrder.size()))
        return std::nullopt;
    WhisperSpecialTokens tokens;
    tokens.vocabularySize = vocabularySize;
    // Each id builds on the one before, so the order of these lines is the token order. With 99
    // languages, endOfText is 50257, firstLanguage 50259, translate 50358 and timestampBegin
    // 50364; the last timestamp is then 51864, one below the vocabulary size.
    tokens.endOfText = textTokenCount;
    tokens.startOfTranscript = tokens.endOfText + 1;
    tokens.firstLanguage = tokens.startOfTranscript + 1;
    tokens.languageCount = languages;
    tokens.translate = tokens.firstLanguage + languages;
    tokens.transcribe = tokens.translate + 1;
    tokens.startOfLm = tokens.transcribe + 1;
    tokens.startOfPrevious = tokens.startOfLm + 1;
    tokens.noSpeech = tokens.startOfPrevious + 1;
    tokens.noTimestamps = tokens.noSpeech + 1;
    tokens.timestampBegin = tokens.noTimestamps + 1;
    return tokens;
}

std::span<const std::string_view> WhisperSpecialTokens::allLanguageCodes()
{
    return languageCodeOrder;
}

std::span<const std::string_view> WhisperSpecialTokens::languageCodes() const
{
    // first needs a count no larger than the table, which forVocabularySize ensures.
    return allLanguageCodes().first(languageCount);
}

std::optional<int> WhisperSpecialTokens::languageToken(std::string_view code) const
{
    const auto codes = languageCodes();
    // Only the model's own codes are searched, so "yue" is not found with 99 languages. "de" at
    // index 2 gives 50259 + 2 = 50261.
    const auto it = std::find(codes.begin(), codes.end(), code);
    if (it == codes.end())
        return std::nullopt;
    return firstLanguage + static_cast<int>(it - codes.begin());
}

std::optional<std::string_view> WhisperSpecialTokens::languageCode(int token) const
{
    // This check also keeps the table index below in range.
    if (!isLanguageToken(token))
        return std::nullopt;
    return languageCodeOrder[token - firstLanguage];
}

bool WhisperSpecialTokens::isLanguageToken(int token) const
{
    return token >= firstLanguage && token < firstLanguage + languageCount;
}

// Entries come out in ascending id order without gaps, from endOfText to the last timestamp.
std::vector<std::pair<int, std::string>> WhisperSpecialTokens::names() const
{
    std::vector<std::pair<int, std::string>> result{
        {endOfText, "<|endoftext|>"},
        {startOfTranscript, "<|startoftranscript|>"},
    };
    // The code comes from the same list languageToken searches, so the result always has a value.
    for (const std::string_view code : languageCodes())
        result.emplace_back(*languageToken(code), "<|" + std::string(code) + "|>");
    result.insert(result.end(), {
                                    {translate, "<|translate|>"},
                                    {transcribe, "<|transcribe|>"},
                                    {startOfLm, "<|startoflm|>"},
                                    {startOfPrevious, "<|startofprev|>"},
                                    {noSpeech, "<|nospeech|>"},
                                    {noTimestamps, "<|notimestamps|>"},
                                });
    for (int index = 0; index < timestampCount; ++index)
        result.emplace_back(timestampBegin + index, timestampName(index));
    return result;
}

} // namespace Tokenizers
