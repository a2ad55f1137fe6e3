#include "SystemIntegration/TriggerKey.h"

#include "SystemIntegration/EllowmarchL10n.h"

#include <QHashFunctions>

const std::array<TriggerKey, 3>& TriggerKey::allCases()
{
    static const std::array<TriggerKey, 3> keys = {fnKey, rightOption, rightCommand};
    return keys;
}

TriggerKey TriggerKey::fromRawValue(const QString& text)
{
    const QString lowered = text.toLower();
    if (lowered.contains(QLatin1String("option")))
        return rightOption;
    if (lowered.contains(QLatin1String("command")) || lowered.contains(QLatin1String("cmd")))
        return rightCommand;
    return fnKey;
}

std::optional<TriggerKey> TriggerKey::fromExactRawValue(const QString& rawValue)
{
    for (TriggerKey key : allCases()) {
        if (key.rawValue() == rawValue)
            return key;
    }
    return std::nullopt;
}

QString TriggerKey::rawValue() const
{
    switch (value_) {
    case fnKey: return QStringLiteral("fn");
    case rightOption: return QStringLiteral("rightOption");
    case rightCommand: return QStringLiteral("rightCommand");
    }
    return {};
}

QString TriggerKey::displayName() const
{
    switch (value_) {
    case fnKey: return EllowmarchL10n::tr(QStringLiteral("Fn / Globe Key"), QStringLiteral("Fn / Globe-Taste"));
    case rightOption:
        return EllowmarchL10n::tr(QStringLiteral("Right Option (⌥ Option)"),
                                  QStringLiteral("Rechte Wahltaste (⌥ Option)"));
    case rightCommand:
        return EllowmarchL10n::tr(QStringLiteral("Right Command (⌘ Command)"),
                                  QStringLiteral("Rechte Befehlstaste (⌘ Command)"));
    }
    return {};
}

size_t qHash(TriggerKey key, size_t seed)
{
    return qHash(key.rawValue(), seed);
}
