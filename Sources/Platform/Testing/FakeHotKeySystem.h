#pragma once

#include "Platform/HotKeySystem.h"

#include <map>
#include <set>
#include <utility>

// Hot keys in memory. Combinations listed in heldByOthers are refused like a grab that
// another client holds; press() fires what is registered for a combination.
class FakeHotKeySystem : public HotKeySystem {
public:
    struct Active {
        MacKeyCode key;
        quint32 modifiers = 0;
        HotKeyId id;
    };

    int installPressedHandler(PressedHandler handler) override;
    Registration registerHotKey(MacKeyCode key, quint32 carbonModifiers, HotKeyId id) override;
    int unregisterHotKey(Handle handle) override;

    // Presses a combination: fires every active registration of it, as the system would.
    void press(MacKeyCode key, quint32 modifiers);
    // Delivers a pressed event with any identity, registered or not.
    void deliver(HotKeyId id);

    const std::map<Handle, Active>& active() const { return active_; }

    // Set by the test.
    int installStatus = 0;
    std::set<std::pair<quint32, quint32>> heldByOthers;
    // Counters for the test.
    int installCalls = 0;
    int registerCalls = 0;
    int unregisterCalls = 0;

private:
    PressedHandler handler_;
    std::map<Handle, Active> active_;
    Handle nextHandle_ = 1;
};
