#pragma once

#include <QSize>
#include <QString>
#include <vector>

// What the test's X server shows of another process's windows, read without a window
// manager: each top-level window names its process in _NET_WM_PID.
namespace ProgramWindowsOnScreen {

struct Window {
    QString title;
    QSize size;
};

// The process's mapped top-level windows that a window manager would show, with their titles.
std::vector<Window> shown(qint64 processId);
// Whether one of them has exactly that title and size.
bool shows(qint64 processId, const QString& title, QSize size);
// Whether a window of the process is mapped past the window manager: the status panel.
bool panelShows(qint64 processId);
// The process whose window has the keyboard; 0 when no window of a known process has it.
qint64 focusedProcess();

} // namespace ProgramWindowsOnScreen
