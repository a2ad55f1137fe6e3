#include "Support/Linux/XTestInjector.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>

XTestInjector::XTestInjector() : display_(XOpenDisplay(nullptr)) {}

XTestInjector::~XTestInjector()
{
    if (!display_)
        return;
    for (XKeyCode key : std::set<XKeyCode>(down_))
        release(key);
    XCloseDisplay(display_);
}

void XTestInjector::press(XKeyCode key)
{
    XTestFakeKeyEvent(display_, key.value, True, CurrentTime);
    XSync(display_, False);
    down_.insert(key);
}

void XTestInjector::release(XKeyCode key)
{
    XTestFakeKeyEvent(display_, key.value, False, CurrentTime);
    XSync(display_, False);
    down_.erase(key);
}

void XTestInjector::tap(XKeyCode key)
{
    press(key);
    release(key);
}

void XTestInjector::movePointer(QPoint global)
{
    XTestFakeMotionEvent(display_, -1, global.x(), global.y(), CurrentTime);
    XSync(display_, False);
}

void XTestInjector::turnWheel(int notches)
{
    // X reports the wheel as buttons 4 (up) and 5 (down).
    const unsigned button = notches > 0 ? Button5 : Button4;
    for (int notch = 0; notch < std::abs(notches); ++notch) {
        XTestFakeButtonEvent(display_, button, True, CurrentTime);
        XTestFakeButtonEvent(display_, button, False, CurrentTime);
    }
    XSync(display_, False);
}

unsigned XTestInjector::lockedModifiers() const
{
    XkbStateRec state{};
    XkbGetState(display_, XkbUseCoreKbd, &state);
    return state.locked_mods;
}
