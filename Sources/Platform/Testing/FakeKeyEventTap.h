#pragma once

#include "Platform/KeyEventTap.h"
#include "Platform/ModifierKeyState.h"

// A key watcher driven by the test: press and release modifier keys, type other keys, or
// send any flags-changed event as it is. Events reach the handlers synchronously, as from
// the main thread's event loop, and only while watching.
class FakeKeyEventTap : public KeyEventTap {
public:
    bool start(Handler handler, OtherKeyHandler otherKeyDown) override;
    void stop() override;
    bool reportsFunctionKey() const override { return seesFunctionKey; }

    void press(MacKeyCode key);
    void release(MacKeyCode key);
    void send(const FlagsChanged& event);
    // A key that is no modifier goes down.
    void pressOtherKey();

    bool isWatching() const { return static_cast<bool>(handler_); }

    // Set by the test: whether start() succeeds and whether Fn shows in the flags.
    bool available = true;
    bool seesFunctionKey = true;
    int startCalls = 0;

private:
    Handler handler_;
    OtherKeyHandler otherKeyDown_;
    ModifierKeyState modifiers_;
};
