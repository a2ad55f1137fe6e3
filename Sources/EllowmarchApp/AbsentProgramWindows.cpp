#include "EllowmarchApp/AbsentProgramWindows.h"

#include "Base/UserDefaults.h"
#include "EllowmarchApp/PreferencesManager.h"

AbsentProgramWindows::AbsentProgramWindows(UserDefaults& defaults) : defaults_(defaults) {}

void AbsentProgramWindows::showHistory()
{
    logger_.info(QStringLiteral("The hub window is not there yet; its History tab cannot be shown."));
}

void AbsentProgramWindows::showHub(const QString& tab)
{
    logger_.info(QStringLiteral("The hub window is not there yet; its tab %1 cannot be shown."),
                 {LogArgument::visible(tab)});
}

void AbsentProgramWindows::showScratchpad()
{
    logger_.info(QStringLiteral("The scratchpad is not there yet."));
}

void AbsentProgramWindows::toggleScratchpad()
{
    logger_.info(QStringLiteral("The scratchpad is not there yet."));
}

bool AbsentProgramWindows::isOnboardingCompleted() const
{
    return PreferencesManager::booleanReading(defaults_, onboardingCompletedKey);
}

void AbsentProgramWindows::showOnboardingIfNeeded(bool force)
{
    if (!force && isOnboardingCompleted())
        return;
    logger_.info(QStringLiteral("The onboarding window is not there yet."));
}
