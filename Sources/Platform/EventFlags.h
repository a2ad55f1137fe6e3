#pragma once

#include <QtGlobal>

// Modifier bits of key events (flags-changed events, menu key equivalents). The low bits
// tell the left key from the right one; the high bits say that either is down.
namespace EventFlags {

inline constexpr quint64 leftControl = 0x01;
inline constexpr quint64 leftShift = 0x02;
inline constexpr quint64 rightShift = 0x04;
inline constexpr quint64 leftCommand = 0x08;
inline constexpr quint64 rightCommand = 0x10;
inline constexpr quint64 leftOption = 0x20;
inline constexpr quint64 rightOption = 0x40;
inline constexpr quint64 rightControl = 0x2000;
inline constexpr quint64 sideBits =
    leftControl | leftShift | rightShift | leftCommand | rightCommand | leftOption | rightOption | rightControl;

inline constexpr quint64 capsLock = 0x10000;
inline constexpr quint64 shift = 0x20000;
inline constexpr quint64 control = 0x40000;
inline constexpr quint64 option = 0x80000;
inline constexpr quint64 command = 0x100000;
inline constexpr quint64 function = 0x800000;

// Shift, Control, Option and Command: the modifiers a shortcut can hold.
inline constexpr quint64 shortcutModifiers = shift | control | option | command;

} // namespace EventFlags
