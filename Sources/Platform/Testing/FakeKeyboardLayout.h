#pragma once

#include "Platform/KeyboardLayout.h"

#include <map>

// A keyboard layout given by the test; installs itself as the shared layout for its lifetime.
class FakeKeyboardLayout : public KeyboardLayout {
public:
    FakeKeyboardLayout();
    ~FakeKeyboardLayout() override;

    std::optional<QString> character(MacKeyCode key) override;

    std::map<MacKeyCode, QString> characters;
    int calls = 0;
};
