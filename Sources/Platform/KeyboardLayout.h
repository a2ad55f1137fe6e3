#pragma once

#include "Platform/MacKeyCode.h"

#include <QString>
#include <optional>

// What the keys type in the user's current keyboard layout.
class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;

    // The text the key types with no modifier held; none when the layout gives it nothing.
    virtual std::optional<QString> character(MacKeyCode key) = 0;

    static KeyboardLayout& shared();
    static void setShared(KeyboardLayout* layout);
};
