#include "SystemIntegration/ScratchpadShortcutOption.h"

#include "SystemIntegration/CustomShortcutModel.h"

std::optional<ScratchpadShortcutOption> ScratchpadShortcutOption::fromRawValue(const QString& rawValue)
{
    for (Value value : {controlOptionS, optionShiftS, commandShiftS, optionS, none}) {
        if (ScratchpadShortcutOption(value).rawValue() == rawValue)
            return ScratchpadShortcutOption(value);
    }
    return std::nullopt;
}

QString ScratchpadShortcutOption::rawValue() const
{
    switch (value_) {
    case controlOptionS: return QStringLiteral("controlOptionS");
    case optionShiftS: return QStringLiteral("optionShiftS");
    case commandShiftS: return QStringLiteral("commandShiftS");
    case optionS: return QStringLiteral("optionS");
    case none: return QStringLiteral("none");
    }
    return {};
}

CustomShortcutModel ScratchpadShortcutOption::toCustomShortcut() const
{
    switch (value_) {
    case controlOptionS: return CustomShortcutModel::defaultScratchpad();
    case optionShiftS: return CustomShortcutModel::optionShiftS();
    case commandShiftS: return CustomShortcutModel::commandShiftS();
    case optionS: return CustomShortcutModel::optionS();
    case none: return CustomShortcutModel::disabled();
    }
    return CustomShortcutModel::disabled();
}
