#include "Platform/Linux/X11KeyboardLayout.h"

#include "Platform/KeyCodeTable.h"

#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

namespace {

using DisplayHandle = std::unique_ptr<Display, int (*)(Display*)>;

DisplayHandle openDisplay()
{
    return {XOpenDisplay(nullptr), &XCloseDisplay};
}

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

// What the key gives with no modifier held in the active layout group.
KeySym unmodifiedSymbol(Display* display, XKeyCode key)
{
    XkbStateRec state{};
    XkbGetState(display, XkbUseCoreKbd, &state);
    const KeySym keysym = XkbKeycodeToKeysym(display, key.value, state.group, 0);
    // A key with fewer groups than the layout gives its first group's symbol.
    if (keysym == NoSymbol && state.group != 0)
        return XkbKeycodeToKeysym(display, key.value, 0, 0);
    return keysym;
}

} // namespace

X11KeyboardLayout::X11KeyboardLayout() = default;

X11KeyboardLayout::~X11KeyboardLayout()
{
    stopWatching();
}

std::optional<QString> X11KeyboardLayout::character(MacKeyCode key)
{
    const std::optional<XKeyCode> xKey = KeyCodeTable::toX(key);
    if (!xKey)
        return std::nullopt;
    const DisplayHandle display = openDisplay();
    if (!display)
        return std::nullopt;
    const KeySym keysym = unmodifiedSymbol(display.get(), *xKey);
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

// Layouts reach their other characters through the third level; a few older ones switch
// the group while the key is held (Mode_switch), with the same effect on chords.
bool X11KeyboardLayout::isRightOptionAltGr()
{
    const std::optional<XKeyCode> rightAlt = KeyCodeTable::toX(MacKeyCode::rightOption);
    const DisplayHandle display = openDisplay();
    if (!rightAlt || !display)
        return false;
    const KeySym keysym = unmodifiedSymbol(display.get(), *rightAlt);
    return keysym == XK_ISO_Level3_Shift || keysym == XK_Mode_switch;
}

void X11KeyboardLayout::setChangeHandler(ChangeHandler handler)
{
    handler_ = std::move(handler);
    if (handler_ && !display_)
        startWatching();
    else if (!handler_)
        stopWatching();
}

bool X11KeyboardLayout::startWatching()
{
    display_ = XOpenDisplay(nullptr);
    if (!display_)
        return false;
    int opcode = 0;
    int error = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!XkbQueryExtension(display_, &opcode, &xkbEventBase_, &error, &major, &minor)) {
        stopWatching();
        return false;
    }
    constexpr unsigned long mapChanges = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(display_, XkbUseCoreKbd, mapChanges, mapChanges);
    // Of the keyboard's state only the group: every modifier key changes the rest.
    XkbSelectEventDetails(display_, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
    XFlush(display_);
    notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, &context_, [this] { readEvents(); });
    return true;
}

void X11KeyboardLayout::stopWatching()
{
    // May come from inside the notifier's own signal (a handler that stops watching): the
    // notifier goes on a later pass, cut off from this watch.
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_->disconnect(&context_);
        notifier_.release()->deleteLater();
    }
    if (display_) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
}

void X11KeyboardLayout::readEvents()
{
    bool changed = false;
    // Xlib may already hold queued events that the socket no longer signals: drain them all.
    while (display_ && XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        changed = changed || event.type == xkbEventBase_;
    }
    if (changed && handler_) {
        const ChangeHandler handler = handler_;
        handler();
    }
}
