/*
 * Turns user settings and system locale identifiers into languages the recogniser knows, and gives
 * them names for display. Input is reduced to a lower-case code and checked against the
 * recogniser's own list in fromRawValue, which fromLocaleIdentifier and suggested also go through.
 * Names come from ICU first, then from the recogniser's name table, then from the bare code. The
 * code set and the fallback names are built once and kept, whereas display names are looked up on
 * each call because they depend on the interface language.
 */
#include "LocalInference/TranscriptionLanguage.h"

#include "Base/Text.h"
#include "SpeechRecognizer/SpeechRecognizer.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <unicode/locid.h>
#include <unicode/ures.h>

#include <algorithm>

namespace {

const QString autoValue = QStringLiteral("auto");

QString fromIcu(const icu::UnicodeString& text)
{
    // The buffer need not end in a zero, so the length is passed along. Both sides hold UTF-16
    // units, and QString copies them before the ICU string goes away.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale icuLocale(const QString& identifier)
{
    return icu::Locale(identifier.toUtf8().constData());
}

QString icuLanguageName(const QString& code, const QString& displayLocale)
{
    icu::UnicodeString name;
    icuLocale(code).getDisplayLanguage(icuLocale(displayLocale), name);
    return fromIcu(name);
}

// ICU answers for a locale without language data of its own from the process's default
// locale (the self-name of "jw" comes out as "Javanisch" under a German default), while a
// missing self-name must read as none.
bool hasOwnLanguageData(const QString& code)
{
    UErrorCode status = U_ZERO_ERROR;
    UResourceBundle* bundle = ures_open(U_ICUDATA_NAME "-lang", code.toUtf8().constData(), &status);
    if (bundle)
        ures_close(bundle);
    // U_SUCCESS is also true for warnings, so the fall back to the default locale has to be
    // excluded separately.
    return U_SUCCESS(status) && status != U_USING_DEFAULT_WARNING;
}

// Code to name, each word capitalised. Names come in the recogniser's table order with each
// code's main name first, so the main name wins over its aliases.
const QHash<QString, QString>& fallbackNames()
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> result;
        for (const auto& [name, code] : SpeechRecognizer::SpeechRecognizer::languageNameTable()) {
            const QString key = QString::fromStdString(code);
            // insert would overwrite, and a later alias would replace the main name.
            if (!result.contains(key))
                result.insert(key, Text::capitalized(QString::fromStdString(name)));
        }
        return result;
    }();
    return names;
}

QString withFirstCharacterUppercased(const QString& text)
{
    // A first character can span several code units, such as a letter with a combining accent, so
    // the cut is made at a grapheme boundary. For empty text the finder returns -1, which becomes
    // 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = std::max<qsizetype>(finder.toNextBoundary(), 0);
    return Text::uppercased(text.left(end)) + text.mid(end);
}

QString localizedName(const QString& code, const QString& locale)
{
    // ICU knows Javanese as "jv", the recogniser as "jw". The fallback below still uses the
    // original code, because its table is keyed by the recogniser's spelling.
    const QString lookedUp = code == u"jw" ? QStringLiteral("jv") : code;
    const QString name = icuLanguageName(lookedUp, locale);
    // ICU echoes the code when it has no name for it, so an echo counts as no answer.
    if (!name.isEmpty() && Text::lowercased(name) != lookedUp)
        return withFirstCharacterUppercased(name);
    return fallbackNames().value(code, code);
}

QString withoutCaseAndDiacritics(const QString& text)
{
    // Decomposition splits "ç" into "c" and a combining mark, which the loop drops: "Français"
    // ends up as "francais".
    QString result;
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            result += c;
    }
    return result.toCaseFolded();
}

QString languagePart(const QString& identifier)
{
    const QString code = QString::fromUtf8(icuLocale(identifier).getLanguage());
    if (!code.isEmpty())
        return code;
    // Reached when ICU finds no language; the text before the first hyphen or underscore is used,
    // or all of it if there is none.
    const qsizetype separator = identifier.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    return separator < 0 ? identifier : identifier.left(separator);
}

QString recognizerAlias(const QString& code)
{
    static const QHash<QString, QString> aliases = {
        {"nb", "no"}, {"nn", "no"}, {"iw", "he"}, {"jv", "jw"}, {"fil", "tl"},
    };
    return aliases.value(code, code);
}

} // namespace

TranscriptionLanguage TranscriptionLanguage::automatic()
{
    return TranscriptionLanguage(autoValue);
}

TranscriptionLanguage TranscriptionLanguage::german()
{
    return TranscriptionLanguage(QStringLiteral("de"));
}

TranscriptionLanguage TranscriptionLanguage::english()
{
    return TranscriptionLanguage(QStringLiteral("en"));
}

std::optional<TranscriptionLanguage> TranscriptionLanguage::fromRawValue(const QString& rawValue)
{
    const QString code = Text::lowercased(rawValue);
    if (code != autoValue && !supportedCodes().contains(code))
        return std::nullopt;
    return TranscriptionLanguage(code);
}

std::optional<TranscriptionLanguage> TranscriptionLanguage::fromLocaleIdentifier(const QString& identifier)
{
    // The region must go before the alias lookup, whose keys are bare codes: "nb-NO" becomes "nb",
    // then "no".
    return fromRawValue(Text::lowercased(recognizerAlias(languagePart(identifier))));
}

QList<TranscriptionLanguage> TranscriptionLanguage::suggested(const QStringList& preferredLanguages)
{
    QList<TranscriptionLanguage> result;
    for (const QString& identifier : preferredLanguages) {
        const std::optional<TranscriptionLanguage> language = fromLocaleIdentifier(identifier);
        // Different identifiers can meet in one language: "nb-NO" and "nn-NO" give a single "no",
        // at the place of the first.
        if (language && !result.contains(*language))
            result << *language;
    }
    return result;
}

const QSet<QString>& TranscriptionLanguage::supportedCodes()
{
    static const QSet<QString> codes = [] {
        QSet<QString> result;
        for (const std::string& code : SpeechRecognizer::SpeechRecognizer::supportedLanguageCodes())
            result.insert(QString::fromStdString(code));
        return result;
    }();
    return codes;
}

QList<TranscriptionLanguage> TranscriptionLanguage::allLanguages()
{
    // Names are fetched once per language up front, so the comparisons while sorting need no ICU
    // lookups.
    QList<std::pair<QString, TranscriptionLanguage>> named;
    for (const std::string& code : SpeechRecognizer::SpeechRecognizer::supportedLanguageCodes()) {
        const TranscriptionLanguage language(QString::fromStdString(code));
        named.append({language.displayName(), language});
    }
    QCollator collator(QLocale::system());
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names the collator treats as equal keep the recogniser's order.
    std::stable_sort(named.begin(), named.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });
    QList<TranscriptionLanguage> result;
    for (const auto& entry : named)
        result << entry.second;
    return result;
}

QList<TranscriptionLanguage> TranscriptionLanguage::allCases()
{
    // The automatic choice is put in front after sorting, so it leads the list whatever its
    // translated name.
    return QList<TranscriptionLanguage>{automatic()} + allLanguages();
}

bool TranscriptionLanguage::isAuto() const
{
    return rawValue_ == autoValue;
}

std::optional<QString> TranscriptionLanguage::languageCode() const
{
    // SpokenCommandRules::forLanguage accepts this result directly and answers null for an empty
    // one.
    if (isAuto())
        return std::nullopt;
    return rawValue_;
}

QString TranscriptionLanguage::displayName() const
{
    if (isAuto())
        return EllowmarchL10n::tr(QStringLiteral("Auto-Detect"), QStringLiteral("Automatisch erkennen"));
    return localizedName(rawValue_, EllowmarchL10n::isGerman() ? QStringLiteral("de") : QStringLiteral("en"));
}

std::optional<QString> TranscriptionLanguage::nativeName() const
{
    // This has to come before the name lookup, which would otherwise return a name in the
    // process's default language.
    if (isAuto() || !hasOwnLanguageData(rawValue_))
        return std::nullopt;
    const QString name = icuLanguageName(rawValue_, rawValue_);
    if (name.isEmpty() || name == rawValue_)
        return std::nullopt;
    return name;
}

QString TranscriptionLanguage::menuTitle() const
{
    const QString display = displayName();
    const std::optional<QString> native = nativeName();
    // Avoids "Deutsch (Deutsch)" under a German interface; under an English one the title is
    // "German (Deutsch)".
    if (!native || withoutCaseAndDiacritics(display) == withoutCaseAndDiacritics(*native))
        return display;
    return display + QStringLiteral(" (") + *native + u')';
}

QString TranscriptionLanguage::englishName() const
{
    if (isAuto())
        return autoValue;
    // Independent of the interface language, unlike displayName.
    return localizedName(rawValue_, QStringLiteral("en"));
}
