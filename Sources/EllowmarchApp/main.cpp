#include "Base/BuildInfo.h"
#include "EllowmarchApp/AppDelegate.h"
#include "EllowmarchApp/CompositionRoot.h"
#include "EllowmarchApp/UnixSignalWatcher.h"

#include <QApplication>
#include <csignal>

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

    AppDelegate delegate(CompositionRoot::appDelegateParts());
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
