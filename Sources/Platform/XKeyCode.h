#pragma once

#include <QtGlobal>
#include <compare>

// A key as the X server numbers it (8..255; evdev keycode + 8 on today's servers).
// See MacKeyCode for why the two code spaces are distinct types.
struct XKeyCode {
    quint8 value = 0;

    constexpr explicit XKeyCode(quint8 code = 0) : value(code) {}
    constexpr auto operator<=>(const XKeyCode&) const = default;
};
