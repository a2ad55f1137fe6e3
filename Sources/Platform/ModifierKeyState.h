#pragma once

#include "Platform/MacKeyCode.h"

#include <optional>
#include <set>

// Which modifier keys are down, and the event flags that make up: a key watcher that only
// sees single presses and releases turns them into flags-changed events with it.
class ModifierKeyState {
public:
    // The left/right and either-side bits of one modifier key; none for other keys.
    static std::optional<quint64> flagsOf(MacKeyCode key);

    // Records the change; false when the key is no modifier (nothing recorded).
    bool update(MacKeyCode key, bool isDown);
    quint64 flags() const;
    void clear();

private:
    std::set<MacKeyCode> down_;
};
