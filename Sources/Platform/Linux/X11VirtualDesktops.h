#pragma once

#include "Platform/VirtualDesktops.h"

#include <QObject>

// A window on every virtual desktop, as EWMH window managers know it: _NET_WM_DESKTOP
// 0xFFFFFFFF and the state _NET_WM_STATE_STICKY. The window manager forgets both when the
// window is hidden, so they are written again before each show; a window already mapped is
// moved by asking the window manager.
class X11VirtualDesktops : public QObject, public VirtualDesktops {
    Q_OBJECT

public:
    void showOnAll(QWindow& window) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
