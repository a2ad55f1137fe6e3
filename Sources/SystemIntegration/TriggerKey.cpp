/*
 * Maps stored text to a trigger key, leniently or exactly, and gives each key its English or
 * German name.
 */
#include "SystemIntegration/TriggerKey.h"

#include "SystemIntegration/EllowmarchL10n.h"

TriggerKey TriggerKey::fromRawValue(const QString& text)
{
    const QString lowered = text.toLower();
    // Matches parts of the lowered text, Option first: "rightOption" is found as "option", while
    // "fn" and empty text fall through to fnKey.
    if (lowered.contains(QLatin1String("option")))
        return rightOption;
    if (lowered.contains(QLatin1String("command")) || lowered.contains(QLatin1String("cmd")))
        return rightCommand;
    return fnKey;
}

std::optional<TriggerKey> TriggerKey::fromExactRawValue(const QString& rawValue)
{
    // The base class has to be named: unqualified, the call would reach the lenient overload above
    // and turn unknown text into fnKey.
    return RawValueEnum::fromRawValue(rawValue);
}

QString TriggerKey::displayName() const
{
    switch (value()) {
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
