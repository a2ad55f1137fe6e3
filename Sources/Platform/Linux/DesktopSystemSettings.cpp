/*
 * Maps a settings page to candidate commands in order of preference and starts the first whose
 * program is found and launches.
 */
#include "Platform/Linux/DesktopSystemSettings.h"

#include <QProcess>
#include <QStandardPaths>

#include <vector>

namespace {

struct SettingsCommand {
    QString program;
    QStringList arguments;
};

std::vector<SettingsCommand> commandsFor(SystemSettingsPane pane)
{
    switch (pane) {
    case SystemSettingsPane::accessibility:
        return {{QStringLiteral("gnome-control-center"), {QStringLiteral("universal-access")}},
                {QStringLiteral("systemsettings"), {QStringLiteral("kcm_access")}}};
    case SystemSettingsPane::microphone:
        return {{QStringLiteral("gnome-control-center"), {QStringLiteral("sound")}},
                {QStringLiteral("systemsettings"), {QStringLiteral("kcm_pulseaudio")}},
                {QStringLiteral("pavucontrol"), {QStringLiteral("--tab=4")}}};
    }
    // An empty list makes open() return false without starting anything.
    return {};
}

} // namespace

bool DesktopSystemSettings::open(SystemSettingsPane pane)
{
    for (const SettingsCommand& command : commandsFor(pane)) {
        const QString path = QStandardPaths::findExecutable(command.program);
        // Success means that the process started, not that it showed the page. A program that is
        // found but fails to start lets the next candidate have its turn.
        if (!path.isEmpty() && QProcess::startDetached(path, command.arguments))
            return true;
    }
    return false;
}
