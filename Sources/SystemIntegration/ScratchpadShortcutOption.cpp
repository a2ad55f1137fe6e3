/*
 * Translates each older fixed choice into the matching full shortcut model.
 */
#include "SystemIntegration/ScratchpadShortcutOption.h"

#include "SystemIntegration/CustomShortcutModel.h"

CustomShortcutModel ScratchpadShortcutOption::toCustomShortcut() const
{
    switch (value()) {
    case controlOptionS: return CustomShortcutModel::defaultScratchpad();
    case optionShiftS: return CustomShortcutModel::optionShiftS();
    case commandShiftS: return CustomShortcutModel::commandShiftS();
    case optionS: return CustomShortcutModel::optionS();
    case none: return CustomShortcutModel::disabled();
    }
    // Reached only by a value outside the listed cases, which then counts as no shortcut.
    return CustomShortcutModel::disabled();
}
