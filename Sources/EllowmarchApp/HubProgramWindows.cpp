/*
 * Hooks the window-created signals of the shared hub and scratchpad controllers to one helper that
 * sets the main menu, and passes window requests on to those two and the onboarding controller.
 * The constructor must run before either controller makes its window, since the menu bar is
 * attached only through these signals.
 */
#include "EllowmarchApp/HubProgramWindows.h"

#include "EllowmarchApp/AppDelegate.h"
#include "EllowmarchApp/MainMenu.h"
#include "EllowmarchHub/Hub/EllowmarchHubController.h"
#include "EllowmarchHub/Onboarding/OnboardingController.h"
#include "EllowmarchHub/Scratchpad/ScratchpadController.h"

#include <QMainWindow>

namespace {

void attachMainMenu(QMainWindow& window)
{
    // Looked up when a window is created, not when the signal is connected; with no delegate the
    // window is left as it is.
    if (AppDelegate* delegate = AppDelegate::instance())
        window.setMenuBar(MainMenu::build(delegate->menuCommands(), window));
}

} // namespace

HubProgramWindows::HubProgramWindows()
{
    EllowmarchHubController& hub = EllowmarchHubController::shared();
    QObject::connect(&hub, &EllowmarchHubController::hubWindowCreated, &hub, &attachMainMenu);
    ScratchpadController& scratchpad = ScratchpadController::shared();
    QObject::connect(&scratchpad, &ScratchpadController::scratchpadWindowCreated, &scratchpad, &attachMainMenu);
}

void HubProgramWindows::showHistory()
{
    EllowmarchHubController::shared().showHub(EllowmarchHubTab::history);
}

void HubProgramWindows::showHub(const QString& tab)
{
    const std::optional<EllowmarchHubTab> known = EllowmarchHubTab::fromRawValue(tab);
    // An unknown tab is logged and dropped, so a bad name neither opens the hub nor changes its
    // tab.
    if (!known) {
        logger_.info(QStringLiteral("The hub has no tab %1."), {LogArgument::visible(tab)});
        return;
    }
    EllowmarchHubController::shared().showHub(*known);
}

void HubProgramWindows::showScratchpad()
{
    ScratchpadController::shared().showScratchpad();
}

void HubProgramWindows::toggleScratchpad()
{
    ScratchpadController::shared().toggleScratchpad();
}

bool HubProgramWindows::isOnboardingCompleted() const
{
    return OnboardingController::shared().isOnboardingCompleted();
}

void HubProgramWindows::showOnboardingIfNeeded(bool force)
{
    OnboardingController::shared().showOnboardingIfNeeded(force);
}
