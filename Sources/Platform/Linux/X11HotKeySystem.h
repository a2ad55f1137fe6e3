#pragma once

#include "Platform/HotKeySystem.h"
#include "Platform/XKeyCode.h"

#include <map>
#include <memory>
#include <set>

class QSocketNotifier;
typedef struct _XDisplay Display;

// Hot keys as passive key grabs on the root window of an own X connection. Each hot key is
// grabbed four times, with and without NumLock and CapsLock, since X matches the exact
// modifier state. A grab that another client holds fails with BadAccess, which is reported
// as a refused registration. Presses arrive through the main thread's event loop; holding
// the keys down fires once, not at the keyboard's repeat rate. Main thread only: the
// connection is read there.
class X11HotKeySystem : public HotKeySystem {
public:
    X11HotKeySystem();
    ~X11HotKeySystem() override;

    int installPressedHandler(PressedHandler handler) override;
    Registration registerHotKey(MacKeyCode key, quint32 carbonModifiers, HotKeyId id) override;
    int unregisterHotKey(Handle handle) override;

private:
    struct Grab {
        XKeyCode key;
        unsigned modifiers = 0;
        HotKeyId id;
    };
    int grab(XKeyCode key, unsigned modifiers);
    void ungrab(XKeyCode key, unsigned modifiers);
    unsigned lockVariant(int index) const;
    unsigned numLockMask() const;
    void readEvents();
    void handleKeyEvent(int type, unsigned keycode, unsigned state);

    Display* display_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    PressedHandler handler_;
    std::map<Handle, Grab> grabs_;
    std::set<unsigned> keysDown_;
    Handle nextHandle_ = 1;
};
