#include "Base/BuildInfo.h"
#include "EllowmarchApp/CompositionRoot.h"
#include "EllowmarchApp/StatusItem.h"
#include "EllowmarchApp/UnixSignalWatcher.h"

#include <QApplication>
#include <csignal>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(BuildInfo::displayName));
    QApplication::setApplicationDisplayName(QString::fromUtf8(BuildInfo::displayName));
    QApplication::setApplicationVersion(QString::fromUtf8(BuildInfo::version));
    QApplication::setDesktopFileName(QString::fromUtf8(BuildInfo::bundleIdentifier));
    // The program lives in the tray: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    CompositionRoot::installSystemInstances();

    UnixSignalWatcher signalWatcher({SIGTERM, SIGINT});
    QObject::connect(&signalWatcher, &UnixSignalWatcher::signalReceived, &app, &QApplication::quit);

    std::unique_ptr<StatusItem> statusItem;
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        statusItem = std::make_unique<StatusItem>();
        QObject::connect(statusItem.get(), &StatusItem::quitRequested, &app, &QApplication::quit);
        statusItem->show();
    }
    return QApplication::exec();
}
