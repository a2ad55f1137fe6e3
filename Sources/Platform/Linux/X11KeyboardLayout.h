#pragma once

#include "Platform/KeyboardLayout.h"

// Key texts of the X server's current keymap and layout group, converted by xkbcommon.
// Each call reads the keymap afresh, so a layout switched meanwhile is taken into account.
class X11KeyboardLayout : public KeyboardLayout {
public:
    std::optional<QString> character(MacKeyCode key) override;
};
