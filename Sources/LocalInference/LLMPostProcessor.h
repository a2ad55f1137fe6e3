#pragma once

#include "Base/Logger.h"

#include <QString>
#include <optional>
#include <vector>

class PersonalDictionaryInjector;

// Turns recognised text into the text that is inserted: spoken commands and symbol words,
// punctuation and spacing repairs, capitalisation, the product name and the dictionary's
// spellings. Owned by the application for the life of the process.
class LLMPostProcessor {
public:
    struct TextRule {
        QString pattern;
        QString replacement; // a template: "$1" inserts group 1
    };

    explicit LLMPostProcessor(PersonalDictionaryInjector& dictionary);

    // Never fails. contextPrompt is a style preset ("formal_email", ...; none is
    // "standard"); languageCode is the transcript's language as the engine reports it.
    QString process(const QString& rawText, const std::optional<QString>& contextPrompt,
                    const std::optional<QString>& languageCode) const;

    static const std::vector<TextRule>& englishSymbolReplacements();
    static QString addSpanishInvertedMarks(const QString& text);
    static bool usesIdeographicFullStop(const std::optional<QString>& languageCode);

private:
    static QString replaceSpokenSymbolsAndFormatting(const QString& text);
    static QString replacePairedQuotes(const QString& text);
    static QString cleanupPunctuationConflicts(const QString& text, const std::optional<QString>& languageCode);
    static QString capitalizeSentencesAndLines(const QString& text, const std::optional<QString>& languageCode);
    QString replaceBrandAndDictionaryWords(const QString& text) const;
    static QString applyStylePreset(const QString& text, const QString& preset,
                                    const std::optional<QString>& languageCode);

    Logger logger_;
    PersonalDictionaryInjector& dictionary_;
};
