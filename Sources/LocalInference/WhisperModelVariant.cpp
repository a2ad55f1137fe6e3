#include "LocalInference/WhisperModelVariant.h"

#include "SystemIntegration/EllowmarchL10n.h"

std::optional<WhisperModelVariant> WhisperModelVariant::fromRawValue(const QString& rawValue)
{
    for (const WhisperModelVariant variant : allCases()) {
        if (variant.rawValue() == rawValue)
            return variant;
    }
    return std::nullopt;
}

QList<WhisperModelVariant> WhisperModelVariant::allCases()
{
    return {largeV3Turbo, small, base};
}

QString WhisperModelVariant::rawValue() const
{
    switch (value_) {
    case largeV3Turbo:
        return QStringLiteral("openai_whisper-large-v3_turbo");
    case small:
        return QStringLiteral("openai_whisper-small");
    case base:
        return QStringLiteral("openai_whisper-base");
    }
    return {};
}

QString WhisperModelVariant::displayName() const
{
    switch (value_) {
    case largeV3Turbo:
        return EllowmarchL10n::tr(QStringLiteral("Large-v3-Turbo (Highest accuracy, ~950MB)"),
                                  QString::fromUtf8("Large-v3-Turbo (Höchste Genauigkeit, ~950MB)"));
    case small:
        return EllowmarchL10n::tr(QStringLiteral("Small (Well balanced, ~216MB)"),
                                  QStringLiteral("Small (Sehr ausgewogen, ~216MB)"));
    case base:
        return EllowmarchL10n::tr(QStringLiteral("Base (Ultra fast, ~140MB)"),
                                  QStringLiteral("Base (Ultraschnell, ~140MB)"));
    }
    return {};
}
