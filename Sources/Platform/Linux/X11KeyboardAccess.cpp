/*
 * Answers whether keys can be watched by opening a short-lived X connection and asking it for
 * XInput 2.
 */
#include "Platform/Linux/X11KeyboardAccess.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <memory>

bool X11KeyboardAccess::isTrusted(bool)
{
    // Only success is remembered: after a failure the next call probes the display again.
    if (confirmed_)
        return true;
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), &XCloseDisplay);
    if (!display)
        return false;
    int opcode = 0;
    int event = 0;
    int error = 0;
    if (!XQueryExtension(display.get(), "XInputExtension", &opcode, &event, &error))
        return false;
    int major = 2;
    int minor = 0;
    if (XIQueryVersion(display.get(), &major, &minor) != Success || major < 2)
        return false;
    confirmed_ = true;
    return true;
}
