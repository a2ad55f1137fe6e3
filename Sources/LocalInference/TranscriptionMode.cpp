/*
 * Turns a mode into its text form and back by exact, case-sensitive comparison, so an unknown
 * spelling yields no mode rather than a default one.
 */
#include "LocalInference/TranscriptionMode.h"

std::optional<TranscriptionMode> TranscriptionMode::fromRawValue(const QString& rawValue)
{
    for (const TranscriptionMode mode : allCases()) {
        if (mode.rawValue() == rawValue)
            return mode;
    }
    return std::nullopt;
}

QList<TranscriptionMode> TranscriptionMode::allCases()
{
    return {transcribe, translate};
}

QString TranscriptionMode::rawValue() const
{
    return value_ == translate ? QStringLiteral("translate") : QStringLiteral("transcribe");
}
