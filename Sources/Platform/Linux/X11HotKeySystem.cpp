#include "Platform/Linux/X11HotKeySystem.h"

#include "Platform/CarbonModifiers.h"
#include "Platform/KeyCodeTable.h"

#include <QSocketNotifier>
#include <QTimer>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <vector>

namespace {

constexpr unsigned shortcutMask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

// Catches the X errors of the requests made in its lifetime on one connection. Xlib's
// default handler would end the process on the BadAccess of a refused grab.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display_(display)
    {
        XSync(display_, False);
        outer_ = current_;
        current_ = this;
        previous_ = XSetErrorHandler(&ErrorTrap::handle);
    }
    ~ErrorTrap()
    {
        XSync(display_, False);
        XSetErrorHandler(previous_);
        current_ = outer_;
    }

    // Waits for the server's answers to everything sent so far.
    int firstError()
    {
        XSync(display_, False);
        return error_;
    }

private:
    static int handle(Display* display, XErrorEvent* event)
    {
        if (current_ && display == current_->display_) {
            if (!current_->error_)
                current_->error_ = event->error_code;
            return 0;
        }
        return current_ && current_->previous_ ? current_->previous_(display, event) : 0;
    }

    static inline ErrorTrap* current_ = nullptr;
    ErrorTrap* outer_ = nullptr;
    Display* display_;
    XErrorHandler previous_ = nullptr;
    int error_ = 0;
};

unsigned xModifiers(quint32 carbon)
{
    unsigned mask = 0;
    if (carbon & CarbonModifiers::command)
        mask |= ControlMask;
    if (carbon & CarbonModifiers::shift)
        mask |= ShiftMask;
    if (carbon & CarbonModifiers::option)
        mask |= Mod1Mask;
    if (carbon & CarbonModifiers::control)
        mask |= Mod4Mask;
    return mask;
}

} // namespace

X11HotKeySystem::X11HotKeySystem() = default;

X11HotKeySystem::~X11HotKeySystem()
{
    if (display_)
        XCloseDisplay(display_);
}

int X11HotKeySystem::installPressedHandler(PressedHandler handler)
{
    if (!display_) {
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            return unavailable;
        // Held keys then repeat as presses without releases, so a repeat is recognisable.
        Bool supported = False;
        XkbSetDetectableAutoRepeat(display_, True, &supported);
        notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
    }
    handler_ = std::move(handler);
    return 0;
}

HotKeySystem::Registration X11HotKeySystem::registerHotKey(MacKeyCode key, quint32 carbonModifiers, HotKeyId id)
{
    if (!display_)
        return {unavailable, std::nullopt};
    const std::optional<XKeyCode> xKey = KeyCodeTable::toX(key);
    if (!xKey)
        return {BadValue, std::nullopt};
    const unsigned modifiers = xModifiers(carbonModifiers);
    if (const int error = grab(*xKey, modifiers))
        return {error, std::nullopt};
    const Handle handle = nextHandle_++;
    grabs_[handle] = Grab{*xKey, modifiers, id};
    return {0, handle};
}

int X11HotKeySystem::unregisterHotKey(Handle handle)
{
    const auto found = grabs_.find(handle);
    if (found == grabs_.end())
        return BadValue;
    const Grab removed = found->second;
    grabs_.erase(found);
    // The server keeps one grab per combination and client, whatever we registered on it:
    // another registration of the same combination still needs it.
    for (const auto& [other, grab] : grabs_) {
        if (grab.key == removed.key && grab.modifiers == removed.modifiers)
            return 0;
    }
    ungrab(removed.key, removed.modifiers);
    return 0;
}

// All four lock variants or none: a partial grab is undone.
int X11HotKeySystem::grab(XKeyCode key, unsigned modifiers)
{
    ErrorTrap trap(display_);
    for (int variant = 0; variant < 4; ++variant) {
        XGrabKey(display_, key.value, modifiers | lockVariant(variant), DefaultRootWindow(display_), True,
                 GrabModeAsync, GrabModeAsync);
    }
    const int error = trap.firstError();
    if (error)
        ungrab(key, modifiers);
    // Waiting for the server's answer may have queued key events that the socket no longer
    // signals: read them on the next pass.
    QTimer::singleShot(0, notifier_.get(), [this] { readEvents(); });
    return error;
}

void X11HotKeySystem::ungrab(XKeyCode key, unsigned modifiers)
{
    // Without the grab its release may never reach us; a later press must not look like a repeat.
    keysDown_.erase(key.value);
    ErrorTrap trap(display_);
    for (int variant = 0; variant < 4; ++variant)
        XUngrabKey(display_, key.value, modifiers | lockVariant(variant), DefaultRootWindow(display_));
}

unsigned X11HotKeySystem::lockVariant(int index) const
{
    const unsigned numLock = numLockMask();
    const unsigned variants[] = {0, LockMask, numLock, LockMask | numLock};
    return variants[index];
}

unsigned X11HotKeySystem::numLockMask() const
{
    const KeyCode numLockKey = XKeysymToKeycode(display_, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display_);
    unsigned mask = 0;
    for (int modifier = 0; modifier < 8 && numLockKey; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            if (map->modifiermap[modifier * map->max_keypermod + i] == numLockKey)
                mask = 1u << modifier;
        }
    }
    XFreeModifiermap(map);
    return mask;
}

void X11HotKeySystem::readEvents()
{
    while (display_ && XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == KeyPress || event.type == KeyRelease)
            handleKeyEvent(event.type, event.xkey.keycode, event.xkey.state);
    }
}

void X11HotKeySystem::handleKeyEvent(int type, unsigned keycode, unsigned state)
{
    if (type == KeyRelease) {
        keysDown_.erase(keycode);
        return;
    }
    if (!keysDown_.insert(keycode).second)
        return;
    // Every registration of the combination fires; a handler may change grabs_ meanwhile.
    std::vector<HotKeyId> pressed;
    for (const auto& [handle, grab] : grabs_) {
        if (grab.key.value == keycode && grab.modifiers == (state & shortcutMask))
            pressed.push_back(grab.id);
    }
    const PressedHandler handler = handler_;
    for (const HotKeyId& id : pressed) {
        if (handler)
            handler(id);
    }
}
