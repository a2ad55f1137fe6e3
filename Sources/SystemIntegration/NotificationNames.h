#pragma once

#include <QString>

// The application-wide notification names, posted on NotificationCenter::defaultCenter().
// Each name's text equals the constant's name, so observers may register by the literal.
namespace NotificationNames {

// User info: "text" (the inserted text), "rawText" (as recognised), "appName" (the target).
inline const QString ellowMarchDidTranscribeText = QStringLiteral("ellowMarchDidTranscribeText");
inline const QString ellowMarchPermissionsChanged = QStringLiteral("ellowMarchPermissionsChanged");
// Object: the new TriggerKey.
inline const QString ellowMarchTriggerKeyChanged = QStringLiteral("ellowMarchTriggerKeyChanged");
// Object: the saved CustomShortcutModel.
inline const QString ellowMarchScratchpadShortcutChanged = QStringLiteral("ellowMarchScratchpadShortcutChanged");
inline const QString ellowMarchGlobalHotKeyRegistrationChanged =
    QStringLiteral("ellowMarchGlobalHotKeyRegistrationChanged");

} // namespace NotificationNames
