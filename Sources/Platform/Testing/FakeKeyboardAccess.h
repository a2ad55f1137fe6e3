#pragma once

#include "Platform/KeyboardAccess.h"

#include <atomic>

// Keyboard access granted or not, as the test says; installs itself as the shared check
// for its lifetime and counts the prompts.
class FakeKeyboardAccess : public KeyboardAccess {
public:
    FakeKeyboardAccess();
    ~FakeKeyboardAccess() override;

    bool isTrusted(bool prompt) override;

    std::atomic<bool> trusted{true};
    std::atomic<int> prompts{0};
};
