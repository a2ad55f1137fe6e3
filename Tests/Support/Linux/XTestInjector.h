#pragma once

#include "Platform/XKeyCode.h"

#include <QPoint>
#include <set>

typedef struct _XDisplay Display;

// Presses exactly the keys it is told to on the test's X server, one keycode at a time
// (xdotool presses both Super keys for one). Keys still down at the end are released. It also
// moves the pointer and turns its wheel.
class XTestInjector {
public:
    XTestInjector();
    ~XTestInjector();

    bool isConnected() const { return display_ != nullptr; }
    void press(XKeyCode key);
    void release(XKeyCode key);
    void tap(XKeyCode key);
    // To a point of the screen, in global coordinates.
    void movePointer(QPoint global);
    // Notches away from the user (scrolling down) for a positive count, towards them otherwise.
    void turnWheel(int notches);
    // The server's locked modifiers (NumLock, CapsLock) as an X modifier mask.
    unsigned lockedModifiers() const;

private:
    Display* display_ = nullptr;
    std::set<XKeyCode> down_;
};
