#include "EllowmarchApp/HubProgramWindows.h"

#include "Base/UserDefaults.h"
#include "EllowmarchApp/AppDelegate.h"
#include "EllowmarchApp/MainMenu.h"
#include "EllowmarchApp/PreferencesManager.h"
#include "EllowmarchHub/Hub/EllowmarchHubController.h"
#include "EllowmarchHub/Scratchpad/ScratchpadController.h"

#include <QMainWindow>

namespace {

void attachMainMenu(QMainWindow& window)
{
    if (AppDelegate* delegate = AppDelegate::instance())
        window.setMenuBar(MainMenu::build(delegate->menuCommands(), window));
}

} // namespace

HubProgramWindows::HubProgramWindows(UserDefaults& defaults) : defaults_(defaults) {}

void HubProgramWindows::showHistory()
{
    hub().showHub(EllowmarchHubTab::history);
}

void HubProgramWindows::showHub(const QString& tab)
{
    const std::optional<EllowmarchHubTab> known = EllowmarchHubTab::fromRawValue(tab);
    if (!known) {
        logger_.info(QStringLiteral("The hub has no tab %1."), {LogArgument::visible(tab)});
        return;
    }
    hub().showHub(*known);
}

void HubProgramWindows::showScratchpad()
{
    scratchpad().showScratchpad();
}

void HubProgramWindows::toggleScratchpad()
{
    scratchpad().toggleScratchpad();
}

bool HubProgramWindows::isOnboardingCompleted() const
{
    return PreferencesManager::booleanReading(defaults_, onboardingCompletedKey);
}

void HubProgramWindows::showOnboardingIfNeeded(bool force)
{
    if (!force && isOnboardingCompleted())
        return;
    logger_.info(QStringLiteral("The onboarding window is not there yet."));
}

EllowmarchHubController& HubProgramWindows::hub()
{
    EllowmarchHubController& hub = EllowmarchHubController::shared();
    if (!hubConnected_) {
        QObject::connect(&hub, &EllowmarchHubController::hubWindowCreated, &hub, &attachMainMenu);
        hubConnected_ = true;
    }
    return hub;
}

ScratchpadController& HubProgramWindows::scratchpad()
{
    ScratchpadController& scratchpad = ScratchpadController::shared();
    if (!scratchpadConnected_) {
        QObject::connect(&scratchpad, &ScratchpadController::scratchpadWindowCreated, &scratchpad, &attachMainMenu);
        scratchpadConnected_ = true;
    }
    return scratchpad;
}
