#include "Platform/Testing/FakeKeyEventTap.h"

bool FakeKeyEventTap::start(Handler handler)
{
    ++startCalls;
    stop();
    if (!available)
        return false;
    handler_ = std::move(handler);
    return true;
}

void FakeKeyEventTap::stop()
{
    handler_ = nullptr;
}

void FakeKeyEventTap::press(MacKeyCode key)
{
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
