/*
 * Simulates hot key registration with a map from handle to combination; press() looks up the
 * matching ids and passes them to the installed handler.
 */
#include "Platform/Testing/FakeHotKeySystem.h"

#include <vector>

int FakeHotKeySystem::installPressedHandler(PressedHandler handler)
{
    ++installCalls;
    // A failing status leaves an earlier handler in place.
    if (installStatus == 0)
        handler_ = std::move(handler);
    return installStatus;
}

HotKeySystem::Registration FakeHotKeySystem::registerHotKey(MacKeyCode key, quint32 carbonModifiers, HotKeyId id)
{
    ++registerCalls;
    if (heldByOthers.count({key.value, carbonModifiers}))
        return {heldElsewhere, std::nullopt};
    // Handles count up from 1 and are not reused, so a stale one gets -1 from unregisterHotKey().
    const Handle handle = nextHandle_++;
    active_[handle] = Active{key, carbonModifiers, id};
    return {0, handle};
}

int FakeHotKeySystem::unregisterHotKey(Handle handle)
{
    ++unregisterCalls;
    return active_.erase(handle) ? 0 : -1;
}

void FakeHotKeySystem::press(MacKeyCode key, quint32 modifiers)
{
    // Ids are collected first because the handler may unregister keys, which would invalidate the
    // iteration over active_.
    std::vector<HotKeyId> pressed;
    for (const auto& [handle, registration] : active_) {
        if (registration.key == key && registration.modifiers == modifiers)
            pressed.push_back(registration.id);
    }
    for (const HotKeyId& id : pressed)
        deliver(id);
}

void FakeHotKeySystem::deliver(HotKeyId id)
{
    if (handler_)
        handler_(id);
}
