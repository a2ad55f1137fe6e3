#pragma once

#include "Base/Logger.h"
#include "EllowmarchApp/ProgramWindows.h"

class EllowmarchHubController;
class ScratchpadController;
class UserDefaults;

// The hub and scratchpad windows of the hub module, each made on first use and kept, with the
// program's main menu as their menu bar. The onboarding window is not there yet: asking for
// it only logs, and the onboarding counts as completed when the settings say so.
class HubProgramWindows : public ProgramWindows {
public:
    explicit HubProgramWindows(UserDefaults& defaults);

    void showHistory() override;
    void showHub(const QString& tab) override;
    void showScratchpad() override;
    void toggleScratchpad() override;
    bool isOnboardingCompleted() const override;
    void showOnboardingIfNeeded(bool force) override;

    inline static const QString onboardingCompletedKey = QStringLiteral("ellowmarch_onboarding_completed");

private:
    // The controllers are made on first use, after the program's services exist; the menu
    // bar is attached when each makes its window.
    EllowmarchHubController& hub();
    ScratchpadController& scratchpad();

    Logger logger_{QStringLiteral("ProgramWindows")};
    UserDefaults& defaults_;
    bool hubConnected_ = false;
    bool scratchpadConnected_ = false;
};
