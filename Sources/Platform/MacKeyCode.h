#pragma once

#include <QtGlobal>
#include <compare>

// A key in the model's code space: the layout-independent virtual key codes that stored
// shortcuts, presets and trigger keys use. Kept apart from XKeyCode on purpose: the two
// spaces overlap numerically (9 is V here and Escape on X11), so a mix-up must not compile.
struct MacKeyCode {
    quint32 value = 0;

    constexpr explicit MacKeyCode(quint32 code = 0) : value(code) {}
    constexpr auto operator<=>(const MacKeyCode&) const = default;

    // The keys the program names itself: the presets' letter, the paste key and the
    // trigger keys.
    static const MacKeyCode s;
    static const MacKeyCode v;
    static const MacKeyCode rightCommand;
    static const MacKeyCode rightOption;
};

inline constexpr MacKeyCode MacKeyCode::s{1};
inline constexpr MacKeyCode MacKeyCode::v{9};
inline constexpr MacKeyCode MacKeyCode::rightCommand{54};
inline constexpr MacKeyCode MacKeyCode::rightOption{61};
