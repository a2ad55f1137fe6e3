#include "Platform/Linux/X11KeyEventTap.h"

#include "Platform/KeyCodeTable.h"
#include "Platform/Linux/X11OwnKeyEvents.h"

#include <QSocketNotifier>
#include <QTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

X11KeyEventTap::X11KeyEventTap() = default;

X11KeyEventTap::~X11KeyEventTap()
{
    stop();
}

bool X11KeyEventTap::start(Handler handler, OtherKeyHandler otherKeyDown)
{
    stop();
    display_ = XOpenDisplay(nullptr);
    if (!display_)
        return false;
    if (!selectRawKeyEvents()) {
        stop();
        return false;
    }
    findXTestDevices();
    startTellingOwnKeysApart();
    handler_ = std::move(handler);
    otherKeyDown_ = std::move(otherKeyDown);
    loadInitialModifiers();
    notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, &context_, [this] { readEvents(); });
    // Events that Xlib queued while it waited for the replies above leave no trace on the
    // socket: read them on the next pass.
    QTimer::singleShot(0, &context_, [this] { readEvents(); });
    return true;
}

void X11KeyEventTap::stop()
{
    // stop() may come from inside the notifier's own signal: let it go on a later pass,
    // cut off from this watch.
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_->disconnect(&context_);
        notifier_.release()->deleteLater();
    }
    handler_ = nullptr;
    otherKeyDown_ = nullptr;
    modifiers_.clear();
    xtestDevices_.clear();
    if (markerWindow_) {
        X11OwnKeyEvents::shared().removeWatcher(markerWindow_);
        markerWindow_ = 0;
    }
    if (display_) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
}

bool X11KeyEventTap::selectRawKeyEvents()
{
    int event = 0;
    int error = 0;
    if (!XQueryExtension(display_, "XInputExtension", &xinputOpcode_, &event, &error))
        return false;
    // From 2.1 on, raw events keep coming while another client grabs the keyboard.
    int major = 2;
    int minor = 2;
    if (XIQueryVersion(display_, &major, &minor) != Success || major < 2)
        return false;
    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask, XI_RawKeyPress);
    XISetMask(mask, XI_RawKeyRelease);
    // Master devices only: every key arrives once, whichever keyboard typed it.
    XIEventMask eventMask{XIAllMasterDevices, static_cast<int>(sizeof mask), mask};
    XISelectEvents(display_, DefaultRootWindow(display_), &eventMask, 1);
    XSync(display_, False);
    return true;
}

// The server's XTEST devices, which carry the keys of every client's XTEST requests, ours too.
void X11KeyEventTap::findXTestDevices()
{
    const Atom isXTest = XInternAtom(display_, "XTEST Device", True);
    if (isXTest == None)
        return;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display_, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long remaining = 0;
        unsigned char* value = nullptr;
        if (XIGetProperty(display_, devices[i].deviceid, isXTest, 0, 1, False, XA_INTEGER, &type, &format, &items,
                          &remaining, &value)
            != Success)
            continue;
        if (format == 8 && items == 1 && value[0])
            xtestDevices_.insert(devices[i].deviceid);
        XFree(value);
    }
    XIFreeDeviceInfo(devices);
}

// The window only receives the marker that ends each batch of our own keys.
void X11KeyEventTap::startTellingOwnKeysApart()
{
    markerWindow_ = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                                  CopyFromParent, 0, nullptr);
    X11OwnKeyEvents::shared().addWatcher(display_, markerWindow_);
}

// A modifier already held when watching starts counts as down, so its release is a change.
void X11KeyEventTap::loadInitialModifiers()
{
    char keys[32] = {};
    XQueryKeymap(display_, keys);
    for (int keycode = 8; keycode < 256; ++keycode) {
        if (keys[keycode / 8] & (1 << (keycode % 8)))
            modifiers_.update(KeyCodeTable::toMac(XKeyCode(static_cast<quint8>(keycode))), true);
    }
}

void X11KeyEventTap::readEvents()
{
    // Xlib may already hold queued events that the socket no longer signals: drain them all.
    while (display_ && XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (X11OwnKeyEvents::shared().takeMarker(markerWindow_, event))
            continue;
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != xinputOpcode_ || !XGetEventData(display_, cookie))
            continue;
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        const bool isKey = cookie->evtype == XI_RawKeyPress || cookie->evtype == XI_RawKeyRelease;
        const bool isRepeat = raw->flags & XIKeyRepeat;
        const bool isXTest = xtestDevices_.contains(raw->sourceid);
        const int keycode = raw->detail;
        const bool isDown = cookie->evtype == XI_RawKeyPress;
        XFreeEventData(display_, cookie);
        if (isKey && !isOwnKey(isXTest, keycode, isDown) && !isRepeat)
            handleKey(keycode, isDown);
    }
}

// Our paste keystroke lifts the modifier keys the user holds and presses them again: those
// keys are no change of the user's.
bool X11KeyEventTap::isOwnKey(bool isXTest, int keycode, bool isDown)
{
    return isXTest && X11OwnKeyEvents::shared().takeKey(markerWindow_, static_cast<unsigned>(keycode), isDown);
}

void X11KeyEventTap::handleKey(int keycode, bool isDown)
{
    if (keycode < 8 || keycode > 255)
        return;
    const MacKeyCode key = KeyCodeTable::toMac(XKeyCode(static_cast<quint8>(keycode)));
    if (!modifiers_.update(key, isDown)) {
        // Which key it was is dropped here, unseen.
        if (isDown && otherKeyDown_) {
            const OtherKeyHandler otherKeyDown = otherKeyDown_;
            otherKeyDown();
        }
        return;
    }
    if (!handler_)
        return;
    const Handler handler = handler_;
    handler({key, modifiers_.flags()});
}
