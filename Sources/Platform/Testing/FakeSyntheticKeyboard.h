#pragma once

#include "Platform/SyntheticKeyboard.h"

#include <functional>
#include <vector>

// Records paste keystrokes at the main scheduler's time and runs a hook for each, where a
// test lets the "target" react; can be made to fail. Installs itself as the shared
// keyboard for its lifetime.
class FakeSyntheticKeyboard : public SyntheticKeyboard {
public:
    FakeSyntheticKeyboard();
    ~FakeSyntheticKeyboard() override;

    bool postPasteKeystroke() override;

    void setFailing(bool failing) { failing_ = failing; }
    void setOnPaste(std::function<void()> hook) { onPaste_ = std::move(hook); }
    const std::vector<double>& pasteTimes() const { return pasteTimes_; }

private:
    bool failing_ = false;
    std::function<void()> onPaste_;
    std::vector<double> pasteTimes_;
};
