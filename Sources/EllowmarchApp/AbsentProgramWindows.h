#pragma once

#include "Base/Logger.h"
#include "EllowmarchApp/ProgramWindows.h"

class UserDefaults;

// Stands in for the windows while the program has none of them: opening one only logs
// that it is not there yet. The onboarding counts as completed when the settings say so.
class AbsentProgramWindows : public ProgramWindows {
public:
    explicit AbsentProgramWindows(UserDefaults& defaults);

    void showHistory() override;
    void showHub(const QString& tab) override;
    void showScratchpad() override;
    void toggleScratchpad() override;
    bool isOnboardingCompleted() const override;
    void showOnboardingIfNeeded(bool force) override;

    inline static const QString onboardingCompletedKey = QStringLiteral("ellowmarch_onboarding_completed");

private:
    Logger logger_{QStringLiteral("ProgramWindows")};
    UserDefaults& defaults_;
};
