#pragma once

#include "Platform/XKeyCode.h"

#include <set>

typedef struct _XDisplay Display;

// Presses exactly the keys it is told to on the test's X server, one keycode at a time
// (xdotool presses both Super keys for one). Keys still down at the end are released.
class XTestInjector {
public:
    XTestInjector();
    ~XTestInjector();

    bool isConnected() const { return display_ != nullptr; }
    void press(XKeyCode key);
    void release(XKeyCode key);
    void tap(XKeyCode key);
    // The server's locked modifiers (NumLock, CapsLock) as an X modifier mask.
    unsigned lockedModifiers() const;

private:
    Display* display_ = nullptr;
    std::set<XKeyCode> down_;
};
