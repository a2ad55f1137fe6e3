#pragma once

#include "Platform/KeyboardLayout.h"

#include <map>

// A keyboard layout given by the test; installs itself as the shared layout for its lifetime.
class FakeKeyboardLayout : public KeyboardLayout {
public:
    FakeKeyboardLayout();
    ~FakeKeyboardLayout() override;

    std::optional<QString> character(MacKeyCode key) override;
    bool isRightOptionAltGr() override { return rightOptionIsAltGr; }
    void setChangeHandler(ChangeHandler handler) override { handler_ = std::move(handler); }

    // Switches to a layout whose right Option key is or is not AltGr and tells the handler,
    // as a layout switched by the user does.
    void switchLayout(bool rightOptionAltGr);

    std::map<MacKeyCode, QString> characters;
    bool rightOptionIsAltGr = false;
    int calls = 0;

private:
    ChangeHandler handler_;
};
