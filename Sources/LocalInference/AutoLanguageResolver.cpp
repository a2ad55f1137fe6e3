/*
 * Picks a transcription language from the detector's verdict and the user's own languages.
 * userLanguages joins the preferred locales with the stored recent detections, and resolve accepts
 * a verdict from that list at any probability but demands a high one for others. remember feeds
 * confident detections back into the stored list, so they count as the user's own in later calls.
 */
#include "LocalInference/AutoLanguageResolver.h"

#include "Base/Text.h"
#include "Base/UserDefaults.h"
#include "LocalInference/TranscriptionLanguage.h"
#include "SystemIntegration/SettingsKeys.h"

#include <cmath>

namespace {

constexpr qsizetype recentLanguageLimit = 5;

// The probability rounded to 32 bits, as the thresholds are; a missing one passes nothing.
bool reaches(std::optional<float> logProbability, float threshold)
{
    return logProbability && static_cast<float>(std::exp(static_cast<double>(*logProbability))) >= threshold;
}

} // namespace

AutoLanguageResolver::AutoLanguageResolver(UserDefaults& defaults, QStringList preferredLocaleIdentifiers)
    : defaults_(defaults), preferredLocaleIdentifiers_(std::move(preferredLocaleIdentifiers))
{
}

QStringList AutoLanguageResolver::userLanguages() const
{
    QStringList languages;
    for (const TranscriptionLanguage& language : TranscriptionLanguage::suggested(preferredLocaleIdentifiers_)) {
        if (!language.isAuto())
            languages << language.rawValue();
    }
    for (const QString& recent : recentLanguages()) {
        if (!languages.contains(recent))
            languages << recent;
    }
    return languages;
}

QStringList AutoLanguageResolver::recentLanguages() const
{
    QStringList supported;
    for (const QString& code : defaults_.stringList(SettingsKeys::recentDetectedLanguages).value_or(QStringList())) {
        if (TranscriptionLanguage::supportedCodes().contains(code))
            supported << code;
    }
    return supported;
}

std::optional<QString> AutoLanguageResolver::resolve(const std::optional<QString>& detected,
                                                     std::optional<float> logProbability) const
{
    // The order matters, because the first candidate is the answer when the verdict is turned
    // down.
    const QStringList candidates = userLanguages();
    if (detected) {
        const QString code = Text::lowercased(*detected);
        // A supported code passes if it is the user's own, if it is at least 80% probable, or if
        // there are no candidates to prefer.
        if (TranscriptionLanguage::supportedCodes().contains(code)
            && (candidates.contains(code) || reaches(logProbability, foreignLanguageMinimumProbability)
                || candidates.isEmpty()))
            return code;
    }
    // Reached with no candidates only when the detector gave nothing or an unsupported code.
    if (candidates.isEmpty())
        return std::nullopt;
    return candidates.front();
}

void AutoLanguageResolver::remember(const std::optional<QString>& detected, std::optional<float> logProbability,
                                    double durationSeconds) const
{
    if (!detected)
        return;
    const QString code = Text::lowercased(*detected);
    if (!TranscriptionLanguage::supportedCodes().contains(code) || durationSeconds < rememberMinimumSeconds
        || !reaches(logProbability, rememberMinimumProbability))
        return;
    QStringList recent = recentLanguages();
    // Moving the code to the front avoids duplicates: de, en, fr with fr detected becomes fr, de,
    // en.
    recent.removeAll(code);
    recent.prepend(code);
    defaults_.setStringList(SettingsKeys::recentDetectedLanguages, recent.mid(0, recentLanguageLimit));
}
