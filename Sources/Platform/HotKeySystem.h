#pragma once

#include "Platform/MacKeyCode.h"

#include <functional>
#include <optional>

// System-wide hot keys: a key with modifiers that reaches this program in every application.
// Statuses are 0 for success and otherwise a system error code that logs show.
class HotKeySystem {
public:
    // The identity given with a registration and handed back when the hot key is pressed.
    struct HotKeyId {
        quint32 signature = 0;
        quint32 id = 0;
    };
    using Handle = quint64;
    struct Registration {
        int status = 0;
        std::optional<Handle> handle;
    };
    using PressedHandler = std::function<void(HotKeyId)>;

    // Status of a registration that another client already holds.
    static constexpr int heldElsewhere = 10;
    // Status when no keyboard system can be reached (no X display).
    static constexpr int unavailable = -1;

    virtual ~HotKeySystem() = default;

    // The handler is called on the main thread, once per press of a registered hot key.
    virtual int installPressedHandler(PressedHandler handler) = 0;
    // Exclusive: a combination that another client holds is refused with heldElsewhere.
    // carbonModifiers uses the CarbonModifiers bits.
    virtual Registration registerHotKey(MacKeyCode key, quint32 carbonModifiers, HotKeyId id) = 0;
    virtual int unregisterHotKey(Handle handle) = 0;
};
