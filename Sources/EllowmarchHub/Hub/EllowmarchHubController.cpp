/*
 * Owns the hub window and the state its views follow. Changes reach the views only through
 * signals, which are emitted when a value really differs. The shared instance is never destroyed,
 * so its window is not torn down during static destruction at exit.
 */
#include "EllowmarchHub/Hub/EllowmarchHubController.h"

#include "EllowmarchHub/Hub/EllowmarchHubMainView.h"
#include "EllowmarchHub/Kit/KeptWindow.h"
#include "EllowmarchHub/Scratchpad/ScratchpadController.h"
#include "EllowmarchHub/Theme/ThemedWindow.h"
#include "LocalInference/ModelStatusManager.h"
#include "SystemIntegration/ShortcutManager.h"

#include <QMainWindow>

EllowmarchHubController::EllowmarchHubController()
    : hasAccessibility_(ShortcutManager::checkAccessibilityPermissions(false))
{
}

EllowmarchHubController::~EllowmarchHubController()
{
    // Deleted in the body, while the controller's members still exist, because the main view
    // inside the window holds a reference to this controller.
    delete window_;
}

EllowmarchHubController& EllowmarchHubController::shared()
{
    static auto* const instance = new EllowmarchHubController();
    return *instance;
}

void EllowmarchHubController::showHub(EllowmarchHubTab tab)
{
    // Set before the window is made, so that the main view builds the wanted tab at once instead
    // of building the previous one and replacing it.
    setSelectedTab(tab);
    if (!window_) {
        window_ = makeWindow();
        emit hubWindowCreated(*window_);
    }
    KeptWindow::bringToFront(*window_);
}

void EllowmarchHubController::refreshPermissions()
{
    const bool granted = ShortcutManager::checkAccessibilityPermissions(false);
    if (granted == hasAccessibility_)
        return;
    hasAccessibility_ = granted;
    emit hasAccessibilityChanged();
}

void EllowmarchHubController::setSelectedTab(EllowmarchHubTab tab)
{
    // Selecting the current tab again must emit nothing: the main view answers the signal by
    // deleting and rebuilding the tab's view, which would lose its state.
    if (tab == selectedTab_)
        return;
    selectedTab_ = tab;
    emit selectedTabChanged();
}

QMainWindow* EllowmarchHubController::makeWindow()
{
    auto* window = new QMainWindow;
    window->setWindowTitle(QStringLiteral("Ellowmarch"));
    window->setMinimumSize(960, 600);
    window->resize(1100, 700);
    auto* view = new EllowmarchHubMainView(*this, ModelStatusManager::shared(), ScratchpadController::shared());
    window->setCentralWidget(view);
    // The window has the keyboard when it opens, but no control shows it until the user
    // presses Tab; a tab's view that wants it, such as the scratchpad's editor, takes it.
    view->setFocus();
    ThemedWindow::follow(*window);
    KeptWindow::centreOnScreen(*window);
    return window;
}
