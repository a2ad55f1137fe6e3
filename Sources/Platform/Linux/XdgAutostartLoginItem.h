#pragma once

#include "Platform/LoginItem.h"

// The program as a login item of the desktop: a .desktop file in the user's XDG autostart
// folder that starts the program's executable. The item counts as enabled while the file
// is there and neither hidden nor switched off by the desktop's startup settings.
class XdgAutostartLoginItem : public LoginItem {
public:
    // filePath: where the entry goes; executable: the program as the user installed it.
    XdgAutostartLoginItem(QString filePath, QString executable, QString name);

    // $XDG_CONFIG_HOME/autostart/<application id>.desktop for the running program, which is
    // the AppImage itself when it runs from one. Without a configuration folder nothing can
    // be registered.
    static XdgAutostartLoginItem forRunningProgram();

    Status status() override;
    std::optional<QString> registerMainApp() override;
    std::optional<QString> unregisterMainApp() override;

    QString filePath() const { return filePath_; }

private:
    QString filePath_;
    QString executable_;
    QString name_;
};
