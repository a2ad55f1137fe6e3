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

    // The keys the program names itself: the presets' letter, the paste key, the trigger
    // keys and the keys that cancel or clear a shortcut recording.
    static const MacKeyCode s;
    static const MacKeyCode v;
    static const MacKeyCode rightCommand;
    static const MacKeyCode rightOption;
    static const MacKeyCode escape;
    static const MacKeyCode deleteBackward;
    static const MacKeyCode deleteForward;
};

inline constexpr MacKeyCode MacKeyCode::s{1};
inline constexpr MacKeyCode MacKeyCode::v{9};
inline constexpr MacKeyCode MacKeyCode::rightCommand{54};
inline constexpr MacKeyCode MacKeyCode::rightOption{61};
inline constexpr MacKeyCode MacKeyCode::escape{53};
inline constexpr MacKeyCode MacKeyCode::deleteBackward{51};
inline constexpr MacKeyCode MacKeyCode::deleteForward{117};
