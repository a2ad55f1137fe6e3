#pragma once

#include <QtGlobal>
#include <compare>

// A key in the model's code space: the layout-independent virtual key codes that stored
// shortcuts, presets and trigger keys use (1 is the S key, 9 the V key, 61 right Option).
// Kept apart from XKeyCode on purpose: the two spaces overlap numerically (9 is V here and
// Escape on X11), so a mix-up must not compile.
struct MacKeyCode {
    quint32 value = 0;

    constexpr explicit MacKeyCode(quint32 code = 0) : value(code) {}
    constexpr auto operator<=>(const MacKeyCode&) const = default;
};
