#pragma once

#include <QtGlobal>

// Modifier bits of hot-key registrations, as stored shortcuts keep them.
namespace CarbonModifiers {

inline constexpr quint32 command = 0x100;
inline constexpr quint32 shift = 0x200;
inline constexpr quint32 option = 0x800;
inline constexpr quint32 control = 0x1000;

} // namespace CarbonModifiers
