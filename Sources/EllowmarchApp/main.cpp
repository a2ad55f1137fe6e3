#include "Base/BuildInfo.h"
#include "EllowmarchApp/AllocatorPolicy.h"
#include "EllowmarchApp/AppDelegate.h"
#include "EllowmarchApp/CompositionRoot.h"
#include "EllowmarchApp/UnixSignalWatcher.h"

#include <QApplication>
#include <QThreadPool>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr int exitGraceMilliseconds = 3000;

int run(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(BuildInfo::displayName));
    // No display name of its own: Qt would append it to every window title that does not end
    // with it ("Ellowmarch Scratchpad — Ellowmarch"); the application name stands in for it.
    QApplication::setApplicationVersion(QString::fromUtf8(BuildInfo::version));
    QApplication::setDesktopFileName(QString::fromUtf8(BuildInfo::bundleIdentifier));
    // The program lives in the tray: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    if (const std::optional<int> status = CompositionRoot::claimSingleInstance(QApplication::arguments()))
        return *status;
    CompositionRoot::installSystemInstances();
    CompositionRoot::installApplicationWide();

    UnixSignalWatcher signalWatcher({SIGTERM, SIGINT});
    QObject::connect(&signalWatcher, &UnixSignalWatcher::signalReceived, &app, &QApplication::quit);

    AppDelegate delegate(CompositionRoot::appDelegateParts());
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    delegate.applicationDidFinishLaunching();
    const int status = QApplication::exec();
    // The application object waits without limit for the worker threads when it goes; work
    // that does not end within moments (a connection that hangs) must not keep the program
    // alive after the user quit it. The stores were written at termination.
    if (!QThreadPool::globalInstance()->waitForDone(exitGraceMilliseconds))
        std::_Exit(status);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    AllocatorPolicy::keepFreedMemory();
    const int status = run(argc, argv);
    // Everything of the program's own is shut down and written by now. The destructors of the
    // libraries' static objects are skipped on purpose: Qt Multimedia's sound engine tears its
    // PulseAudio connection down without the main loop's lock while that loop's thread still
    // runs, and a server event arriving in that moment corrupts the loop and aborts the
    // process in its last step.
    std::fflush(nullptr);
    std::_Exit(status);
}
