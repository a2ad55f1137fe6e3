#include "Support/Linux/XTestInjector.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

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

unsigned XTestInjector::lockedModifiers() const
{
    XkbStateRec state{};
    XkbGetState(display_, XkbUseCoreKbd, &state);
    return state.locked_mods;
}
