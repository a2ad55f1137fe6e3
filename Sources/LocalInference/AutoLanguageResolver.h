#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class UserDefaults;

// Decides the language of a short clip when the language is automatic, weighing the
// detector's verdict against the user's own languages: the preferred locales and the
// languages recently detected with high confidence, which it also remembers.
class AutoLanguageResolver {
public:
    static constexpr double shortRecordingSeconds = 8.0;
    static constexpr float foreignLanguageMinimumProbability = 0.8f;
    static constexpr float rememberMinimumProbability = 0.9f;
    static constexpr double rememberMinimumSeconds = 2.5;

    AutoLanguageResolver(UserDefaults& defaults, QStringList preferredLocaleIdentifiers);

    // The preferred locales' languages, then the recent ones not already among them.
    QStringList userLanguages() const;
    // Newest first; stored entries the recogniser does not support are skipped.
    QStringList recentLanguages() const;

    // logProbability is the detector's natural-log probability of the detected language.
    std::optional<QString> resolve(const std::optional<QString>& detected, std::optional<float> logProbability) const;
    void remember(const std::optional<QString>& detected, std::optional<float> logProbability,
                  double durationSeconds) const;

private:
    UserDefaults& defaults_;
    QStringList preferredLocaleIdentifiers_;
};
