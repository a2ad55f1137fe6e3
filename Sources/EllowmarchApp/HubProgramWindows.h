#pragma once

#include "Base/Logger.h"
#include "EllowmarchApp/ProgramWindows.h"

// The windows of the hub module: the hub and scratchpad, each made on first use and kept,
// and the onboarding of OnboardingController::shared(). The hub and scratchpad carry the
// program's main menu as their menu bar, whoever opens them.
class HubProgramWindows : public ProgramWindows {
public:
    // After the program's services are installed: the two controllers are made here, so that
    // the menu bar is attached when either makes its window.
    HubProgramWindows();

    void showHistory() override;
    void showHub(const QString& tab) override;
    void showScratchpad() override;
    void toggleScratchpad() override;
    bool isOnboardingCompleted() const override;
    void showOnboardingIfNeeded(bool force) override;

private:
    Logger logger_{QStringLiteral("ProgramWindows")};
};
