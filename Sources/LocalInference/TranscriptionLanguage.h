#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// The language to transcribe: "auto" (chosen per recording) or one of the recogniser's
// lower-case codes, spelt as the recogniser spells them ("jw", "tl", "he", "no").
class TranscriptionLanguage {
public:
    // "auto" is a C++ keyword, hence the longer name.
    static TranscriptionLanguage automatic();
    static TranscriptionLanguage german();
    static TranscriptionLanguage english();

    // Lower-cases the text; none unless it is "auto" or a supported code.
    static std::optional<TranscriptionLanguage> fromRawValue(const QString& rawValue);
    // From a locale identifier such as "de-DE", with the system's older or other codes
    // mapped to the recogniser's ("nb" and "nn" to "no", "iw" to "he", "jv" to "jw", "fil" to "tl").
    static std::optional<TranscriptionLanguage> fromLocaleIdentifier(const QString& identifier);
    // The supported languages of the identifiers, in their order, without repeats.
    static QList<TranscriptionLanguage> suggested(const QStringList& preferredLanguages);

    static const QSet<QString>& supportedCodes();
    // Sorted by displayName; built anew on every call so a changed interface language shows.
    static QList<TranscriptionLanguage> allLanguages();
    static QList<TranscriptionLanguage> allCases();

    QString rawValue() const { return rawValue_; }
    QString id() const { return rawValue_; }
    bool isAuto() const;
    std::optional<QString> languageCode() const;
    QString displayName() const;
    std::optional<QString> nativeName() const;
    QString menuTitle() const;
    QString englishName() const;

    bool operator==(const TranscriptionLanguage&) const = default;

private:
    explicit TranscriptionLanguage(QString rawValue) : rawValue_(std::move(rawValue)) {}

    QString rawValue_;
};

inline size_t qHash(const TranscriptionLanguage& language, size_t seed = 0)
{
    return qHash(language.rawValue(), seed);
}
