/*
 * Keeps the set of held modifier keys and derives the event flags from it on demand, so releasing
 * one Command key leaves the either-side bit set while the other is still held.
 */
#include "Platform/ModifierKeyState.h"

#include "Platform/EventFlags.h"

std::optional<quint64> ModifierKeyState::flagsOf(MacKeyCode key)
{
    using namespace EventFlags;
    switch (key.value) {
    case 55: return leftCommand | command;
    case 54: return rightCommand | command;
    case 58: return leftOption | option;
    case 61: return rightOption | option;
    case 59: return leftControl | control;
    case 62: return rightControl | control;
    case 56: return leftShift | shift;
    case 60: return rightShift | shift;
    default: return std::nullopt;
    }
}

bool ModifierKeyState::update(MacKeyCode key, bool isDown)
{
    if (!flagsOf(key))
        return false;
    if (isDown)
        down_.insert(key);
    else
        down_.erase(key);
    return true;
}

quint64 ModifierKeyState::flags() const
{
    quint64 result = 0;
    // The dereference needs no check because update() lets only keys with flags into down_.
    for (MacKeyCode key : down_)
        result |= *flagsOf(key);
    return result;
}

void ModifierKeyState::clear()
{
    down_.clear();
}
