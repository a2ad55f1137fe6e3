/*
 * Makes the program start at login by writing, reading and deleting one .desktop file.
 * forRunningProgram chooses the file and the executable. No registration state is kept in memory:
 * status() reads the file anew on each call, so it follows what the other two methods or the
 * desktop did to it.
 */
#include "Platform/Linux/XdgAutostartLoginItem.h"

#include "Base/BuildInfo.h"
#include "Base/FileLocations.h"
#include "Platform/DesktopEntry.h"

#include <QCoreApplication>
#include <QFile>

XdgAutostartLoginItem::XdgAutostartLoginItem(QString filePath, QString executable, QString name)
    : filePath_(std::move(filePath)), executable_(std::move(executable)), name_(std::move(name))
{
}

XdgAutostartLoginItem XdgAutostartLoginItem::forRunningProgram()
{
    // The AppImage runtime sets APPIMAGE to the image's own path. applicationFilePath() would
    // point into its temporary mount, which is gone at the next login.
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    const QString executable = appImage.isEmpty() ? QCoreApplication::applicationFilePath() : appImage;
    const QString config = FileLocations::config();
    // An unknown folder leaves the path empty, not "/autostart/..." at the root of the file
    // system; registerMainApp then refuses.
    const QString file = config.isEmpty()
                             ? QString()
                             : config + QStringLiteral("/autostart/") + QString::fromUtf8(BuildInfo::bundleIdentifier)
                                   + QStringLiteral(".desktop");
    return XdgAutostartLoginItem(file, executable, QString::fromUtf8(BuildInfo::displayName));
}

LoginItem::Status XdgAutostartLoginItem::status()
{
    const auto entry = DesktopEntry::read(filePath_);
    return entry && !entry->hidden && entry->autostartEnabled ? Status::enabled : Status::notRegistered;
}

std::optional<QString> XdgAutostartLoginItem::registerMainApp()
{
    if (filePath_.isEmpty())
        return QStringLiteral("No configuration folder is known for this user.");
    // One arg() call fills both places in a single pass, so a "%2" inside the name is not replaced
    // by the command.
    const QString contents = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=%1\n"
                                            "Exec=%2\n"
                                            "Terminal=false\n"
                                            "X-GNOME-Autostart-enabled=true\n")
                                 .arg(name_, DesktopEntry::execValue({executable_}));
    QString error;
    if (!FileLocations::writePrivateFile(filePath_, contents.toUtf8(), &error))
        return error;
    return std::nullopt;
}

std::optional<QString> XdgAutostartLoginItem::unregisterMainApp()
{
    QFile file(filePath_);
    // A file that is already gone counts as success.
    if (file.exists() && !file.remove())
        return file.errorString();
    return std::nullopt;
}
