#pragma once

#include "Platform/KeyboardAccess.h"

#include <atomic>

// On X11 every client may watch and send keys; what decides is whether an X display with
// XInput 2 can be reached (it cannot in a Wayland session without X11 or without DISPLAY).
// There is no system guide to show, so prompting changes nothing.
class X11KeyboardAccess : public KeyboardAccess {
public:
    bool isTrusted(bool prompt) override;

private:
    // A reachable display stays reachable for the life of the process.
    std::atomic<bool> confirmed_{false};
};
