/*
 * Names the model sizes for the interface and reads the user's choice back from the settings.
 */
#include "LocalInference/WhisperModelVariant.h"

#include "Base/UserDefaults.h"
#include "SystemIntegration/EllowmarchL10n.h"
#include "SystemIntegration/SettingsKeys.h"

QString WhisperModelVariant::displayName() const
{
    switch (value()) {
    case largeV3Turbo:
        return EllowmarchL10n::tr(QStringLiteral("Large-v3-Turbo (Highest accuracy, ~874MB)"),
                                  QString::fromUtf8("Large-v3-Turbo (Höchste Genauigkeit, ~874MB)"));
    case small:
        return EllowmarchL10n::tr(QStringLiteral("Small (Well balanced, ~264MB)"),
                                  QStringLiteral("Small (Sehr ausgewogen, ~264MB)"));
    case base:
        return EllowmarchL10n::tr(QStringLiteral("Base (Ultra fast, ~148MB)"),
                                  QStringLiteral("Base (Ultraschnell, ~148MB)"));
    }
    return {};
}

WhisperModelVariant WhisperModelVariant::chosen(const UserDefaults& defaults)
{
    const std::optional<QString> stored = defaults.string(SettingsKeys::whisperModel);
    // An absent setting and a stored string that matches no case both end as nullopt, so one
    // value_or covers both. For example, a stored "openai_whisper-tiny" gives largeV3Turbo.
    return (stored ? fromRawValue(*stored) : std::nullopt).value_or(largeV3Turbo);
}
