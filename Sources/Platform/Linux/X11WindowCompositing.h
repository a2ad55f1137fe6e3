#pragma once

#include "Platform/WindowCompositing.h"

// Asks the X server whether a client owns the compositing manager selection
// (_NET_WM_CM_S<screen>) of the default screen. Inactive when the program does not run
// on X11. Every call is one round trip on Qt's own connection.
class X11WindowCompositing : public WindowCompositing {
public:
    bool isActive() const override;
};
