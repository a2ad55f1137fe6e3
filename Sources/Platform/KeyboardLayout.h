#pragma once

#include "Platform/MacKeyCode.h"

#include <QString>
#include <functional>
#include <optional>

// What the keys type in the user's current keyboard layout.
class KeyboardLayout {
public:
    using ChangeHandler = std::function<void()>;

    virtual ~KeyboardLayout() = default;

    // The text the key types with no modifier held; none when the layout gives it nothing.
    virtual std::optional<QString> character(MacKeyCode key) = 0;
    // Whether the layout makes the right Option key its AltGr, the key that reaches the
    // other characters of the keys (German, French, Polish and most layouts beyond
    // English): held together with another key, it types text.
    virtual bool isRightOptionAltGr() = 0;
    // The handler runs on the main thread after the layout, its key map or the active
    // layout group changed, possibly more than once for one change. One handler at a time;
    // an empty one stops watching. Without a display the handler is never called.
    virtual void setChangeHandler(ChangeHandler handler) = 0;

    static KeyboardLayout& shared();
    static void setShared(KeyboardLayout* layout);
};
