#pragma once

class QWindow;

// The desktop's virtual desktops (workspaces), for windows that follow the user from one to
// the next. Main thread.
class VirtualDesktops {
public:
    virtual ~VirtualDesktops() = default;

    // Puts the top-level window on every virtual desktop, now and each time it is shown again,
    // for as long as it exists. Where the desktop has none, nothing changes.
    virtual void showOnAll(QWindow& window) = 0;

    static VirtualDesktops& shared();
    static void setShared(VirtualDesktops* desktops);
};
