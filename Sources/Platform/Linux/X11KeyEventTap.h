#pragma once

#include "Platform/KeyEventTap.h"
#include "Platform/ModifierKeyState.h"

#include <QObject>
#include <memory>
#include <set>

class QSocketNotifier;
typedef struct _XDisplay Display;

// Raw key events of XInput2 on the root window, read on an own X connection whose socket
// the main thread's event loop watches. Raw events reach us whichever window has the focus,
// also while another client grabs the keyboard, and never delay or change the keys.
// Keys are matched by keycode, not by name: layouts rename right Alt to AltGr.
// X11 cannot report Fn: its keycode lies above the protocol's 255.
// The keys of our own paste keystroke (XTestKeyboard) are left out; keys that other
// connections post through XTEST count as typed.
class X11KeyEventTap : public KeyEventTap {
public:
    X11KeyEventTap();
    ~X11KeyEventTap() override;

    bool start(Handler handler, OtherKeyHandler otherKeyDown) override;
    void stop() override;
    bool reportsFunctionKey() const override { return false; }

private:
    bool selectRawKeyEvents();
    void readEvents();
    void handleKey(int keycode, bool isDown);
    bool isOwnKey(bool isXTest, int keycode, bool isDown);
    void loadInitialModifiers();
    void findXTestDevices();
    void startTellingOwnKeysApart();

    // Receives the socket and timer callbacks; they end with this watch.
    QObject context_;
    Display* display_ = nullptr;
    int xinputOpcode_ = 0;
    std::set<int> xtestDevices_;
    unsigned long markerWindow_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    Handler handler_;
    OtherKeyHandler otherKeyDown_;
    ModifierKeyState modifiers_;
};
