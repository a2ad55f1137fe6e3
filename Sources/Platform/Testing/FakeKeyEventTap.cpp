/*
 * Turns simulated key presses into flags-changed events, with ModifierKeyState supplying the
 * flags, and passes them to the handlers given to start().
 */
#include "Platform/Testing/FakeKeyEventTap.h"

bool FakeKeyEventTap::start(Handler handler, OtherKeyHandler otherKeyDown)
{
    ++startCalls;
    // The old handlers go before availability is checked, so a failed restart also ends the
    // previous watch.
    stop();
    if (!available)
        return false;
    handler_ = std::move(handler);
    otherKeyDown_ = std::move(otherKeyDown);
    return true;
}

void FakeKeyEventTap::stop()
{
    handler_ = nullptr;
    otherKeyDown_ = nullptr;
}

void FakeKeyEventTap::press(MacKeyCode key)
{
    // Updated even while not watching, so a modifier pressed before start() shows in later flags.
    modifiers_.update(key, true);
    send({key, modifiers_.flags()});
}

void FakeKeyEventTap::release(MacKeyCode key)
{
    modifiers_.update(key, false);
    send({key, modifiers_.flags()});
}

void FakeKeyEventTap::send(const FlagsChanged& event)
{
    if (handler_)
        handler_(event);
}

void FakeKeyEventTap::pressOtherKey()
{
    if (otherKeyDown_)
        otherKeyDown_();
}
