#include "Platform/Linux/XTestKeyboard.h"

#include "Platform/Linux/X11OwnKeyEvents.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

namespace {

// The time between key down and key up, as a held key needs.
constexpr useconds_t keyHoldMicroseconds = 15000;
// The V key of the evdev keymap, for layouts without a "v".
constexpr unsigned evdevKeyV = 55;

// Pressing a lock key again would toggle its lock, so lock keys are left alone.
bool isLockKey(Display* display, unsigned keycode)
{
    const KeySym symbol = XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), 0, 0);
    return symbol == XK_Caps_Lock || symbol == XK_Shift_Lock || symbol == XK_Num_Lock || symbol == XK_Scroll_Lock;
}

} // namespace

XTestKeyboard::XTestKeyboard() = default;

XTestKeyboard::~XTestKeyboard()
{
    if (display_)
        XCloseDisplay(display_);
}

bool XTestKeyboard::connect()
{
    if (display_)
        return true;
    display_ = XOpenDisplay(nullptr);
    if (!display_)
        return false;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display_);
        display_ = nullptr;
        return false;
    }
    return true;
}

// Keys that are down now and act as modifiers (Shift, Ctrl, Alt, AltGr, Super, ...).
std::vector<unsigned> XTestKeyboard::heldModifierKeys()
{
    std::vector<unsigned> held;
    char keys[32] = {};
    XQueryKeymap(display_, keys);
    XModifierKeymap* map = XGetModifierMapping(display_);
    if (!map)
        return held;
    for (int i = 0; i < 8 * map->max_keypermod; ++i) {
        const unsigned keycode = map->modifiermap[i];
        if (keycode != 0 && (keys[keycode / 8] & (1 << (keycode % 8))) && !isLockKey(display_, keycode))
            held.push_back(keycode);
    }
    XFreeModifiermap(map);
    return held;
}

void XTestKeyboard::fake(const std::vector<X11OwnKeyEvents::Key>& keys)
{
    for (const X11OwnKeyEvents::Key& key : keys)
        XTestFakeKeyEvent(display_, key.keycode, key.isDown ? True : False, CurrentTime);
}

bool XTestKeyboard::postPasteKeystroke()
{
    if (!connect())
        return false;
    const unsigned control = XKeysymToKeycode(display_, XK_Control_L);
    unsigned v = XKeysymToKeycode(display_, XK_v);
    if (v == 0)
        v = evdevKeyV;
    if (control == 0)
        return false;

    const std::vector<unsigned> held = heldModifierKeys();
    std::vector<X11OwnKeyEvents::Key> down;
    std::vector<X11OwnKeyEvents::Key> up{{v, false}, {control, false}};
    for (unsigned keycode : held) {
        down.push_back({keycode, false});
        up.push_back({keycode, true});
    }
    down.push_back({control, true});
    down.push_back({v, true});

    // Our own key watcher is told first, so it never takes these keys for the user's.
    X11OwnKeyEvents& ownKeys = X11OwnKeyEvents::shared();
    std::vector<X11OwnKeyEvents::Key> all = down;
    all.insert(all.end(), up.begin(), up.end());
    const std::uint32_t batch = ownKeys.willPost(all);

    fake(down);
    XFlush(display_);
    usleep(keyHoldMicroseconds);
    fake(up);
    ownKeys.didPost(display_, batch);
    XSync(display_, False);
    return true;
}
