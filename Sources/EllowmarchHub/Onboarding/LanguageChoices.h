#pragma once

#include "LocalInference/TranscriptionLanguage.h"

#include <QList>
#include <QStringList>

#include <optional>

// What the language step shows for the preferred languages and the stored setting: the
// cards (automatic detection, then up to three suggestions), the picker's other languages,
// which card is recommended and which one is selected. Worked out anew for every drawing.
struct LanguageChoices {
    static constexpr int maximumSuggestions = 3;

    QList<TranscriptionLanguage> suggestions;
    QList<TranscriptionLanguage> otherLanguages;
    TranscriptionLanguage recommended = TranscriptionLanguage::automatic();
    TranscriptionLanguage stored = TranscriptionLanguage::automatic();
    // The stored language is one of the picker's, so no card is selected.
    bool storedIsOther = false;

    static LanguageChoices make(const QStringList& preferredLanguages, const QString& languageRaw);

    bool isSelected(const TranscriptionLanguage& card) const { return !storedIsOther && card == stored; }
    // The picker's row: the stored language when it is one of the others, else "Choose...".
    QString pickerValue() const { return storedIsOther ? stored.rawValue() : QString(); }
};
