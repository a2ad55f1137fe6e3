#pragma once

#include "Platform/MacKeyCode.h"
#include "Platform/XKeyCode.h"

#include <optional>

// The one translation between the model's key codes and X11 keycodes, by physical key
// position (evdev keycodes, so it holds whatever layout names the keys). Modifier keys
// follow the program's rule Command = Ctrl, Control = Super, Option = Alt.
//
// X keys without a counterpart in the model (Print, Insert's neighbours, media keys...) are
// carried as MacKeyCode(extendedBase + keycode), so every key the user presses stays
// recordable and maps back to itself.
namespace KeyCodeTable {

inline constexpr quint32 extendedBase = 0x100;

std::optional<XKeyCode> toX(MacKeyCode code);
MacKeyCode toMac(XKeyCode code);

} // namespace KeyCodeTable
