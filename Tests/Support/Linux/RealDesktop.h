#pragma once

#include "Base/QtScheduler.h"
#include "Platform/Linux/AtspiAccessibility.h"
#include "Platform/Linux/QtPasteboard.h"
#include "Platform/Linux/X11Workspace.h"
#include "Platform/Linux/XTestKeyboard.h"

// The desktop's real services installed as the process-wide instances for the holder's
// lifetime, as the program installs them at start: the Qt scheduler, the X11 workspace,
// AT-SPI accessibility, the clipboard and the XTest keyboard. Main thread, after the
// QApplication exists.
class RealDesktop {
public:
    RealDesktop();
    ~RealDesktop();
    RealDesktop(const RealDesktop&) = delete;
    RealDesktop& operator=(const RealDesktop&) = delete;

private:
    QtScheduler scheduler_;
    X11Workspace workspace_;
    AtspiAccessibility accessibility_{workspace_};
    QtPasteboard pasteboard_;
    XTestKeyboard keyboard_;
};
