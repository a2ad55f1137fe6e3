#pragma once

#include <QProcess>
#include <QTemporaryDir>

// A window manager (openbox) on the process's X server for the holder's lifetime. Openbox takes
// the screen (WM_S0) before it has finished starting, and a window mapped in between stays
// unmapped, never on the screen: it is ready once it runs its startup command. Main thread.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Starts openbox and waits until it is ready; false when it did not start within ten
    // seconds or ended.
    bool start();

private:
    QTemporaryDir folder_;
    QProcess process_;
};
