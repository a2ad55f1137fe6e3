#include "Platform/Linux/X11KeyboardLayout.h"

#include "Platform/KeyCodeTable.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

std::optional<QString> X11KeyboardLayout::character(MacKeyCode key)
{
    const std::optional<XKeyCode> xKey = KeyCodeTable::toX(key);
    if (!xKey)
        return std::nullopt;
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), &XCloseDisplay);
    if (!display)
        return std::nullopt;
    XkbStateRec state{};
    XkbGetState(display.get(), XkbUseCoreKbd, &state);
    KeySym keysym = XkbKeycodeToKeysym(display.get(), xKey->value, state.group, 0);
    // A key with fewer groups than the layout types its first group's text.
    if (keysym == NoSymbol && state.group != 0)
        keysym = XkbKeycodeToKeysym(display.get(), xKey->value, 0, 0);
    if (keysym == NoSymbol)
        return std::nullopt;
    char utf8[16] = {};
    const int written = xkb_keysym_to_utf8(static_cast<xkb_keysym_t>(keysym), utf8, sizeof utf8);
    if (written <= 1)
        return std::nullopt;
    return QString::fromUtf8(utf8, written - 1);
}
