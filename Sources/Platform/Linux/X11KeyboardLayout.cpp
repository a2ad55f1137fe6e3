#include "Platform/Linux/X11KeyboardLayout.h"

#include "Platform/KeyCodeTable.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace {

// A dead key types nothing by itself, yet it is named by the accent it carries, as its key
// shows it: the German ^ and ´ keys are dead keys.
char32_t accentOf(KeySym keysym)
{
    switch (keysym) {
    case XK_dead_grave: return U'`';
    case XK_dead_acute: return U'\u00B4';
    case XK_dead_circumflex: return U'^';
    case XK_dead_tilde: return U'~';
    case XK_dead_macron: return U'\u00AF';
    case XK_dead_breve: return U'\u02D8';
    case XK_dead_abovedot: return U'\u02D9';
    case XK_dead_diaeresis: return U'\u00A8';
    case XK_dead_abovering: return U'\u02DA';
    case XK_dead_doubleacute: return U'\u02DD';
    case XK_dead_caron: return U'\u02C7';
    case XK_dead_cedilla: return U'\u00B8';
    case XK_dead_ogonek: return U'\u02DB';
    default: return 0;
    }
}

} // namespace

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
    if (const char32_t accent = accentOf(keysym))
        return QString::fromUcs4(&accent, 1);
    char utf8[16] = {};
    const int written = xkb_keysym_to_utf8(static_cast<xkb_keysym_t>(keysym), utf8, sizeof utf8);
    if (written <= 1)
        return std::nullopt;
    return QString::fromUtf8(utf8, written - 1);
}
