#pragma once

#include <QString>

// The hub, scratchpad and onboarding windows as the shell opens them. Main thread.
class ProgramWindows {
public:
    virtual ~ProgramWindows() = default;

    // Shows the hub window on its History tab, creating it first if needed.
    virtual void showHistory() = 0;
    // Shows the hub window on the tab with this raw value (one of UrlRouter::hubTabs()).
    virtual void showHub(const QString& tab) = 0;
    virtual void showScratchpad() = 0;
    virtual void toggleScratchpad() = 0;
    virtual bool isOnboardingCompleted() const = 0;
    // With force false and the onboarding completed, nothing happens.
    virtual void showOnboardingIfNeeded(bool force) = 0;
};
