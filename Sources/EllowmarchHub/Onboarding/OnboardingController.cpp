/*
 * Creates the wizard's window on demand, brings an open one forward and takes it down again. The
 * factory runs once for each new window and receives the action that ends the wizard. Closing the
 * window, closeOnboarding and finishing all meet in dropWindow, but only finishing writes the
 * flag.
 */
#include "EllowmarchHub/Onboarding/OnboardingController.h"

#include "Base/SharedInstance.h"
#include "Base/UserDefaults.h"
#include "EllowmarchHub/Onboarding/OnboardingView.h"
#include "LocalInference/ModelStatusManager.h"
#include "SystemIntegration/SettingsKeys.h"

// The factory keeps a reference to the defaults, so they must outlive the controller. The shared
// model status is looked up only when a window is built.
OnboardingController::OnboardingController(UserDefaults& defaults, std::function<void()> showHistory)
    : OnboardingController(defaults, std::move(showHistory), [&defaults](FinishAction onFinish) {
          return new OnboardingView(std::move(onFinish), ModelStatusManager::shared(), defaults);
      })
{
}

OnboardingController::OnboardingController(UserDefaults& defaults, std::function<void()> showHistory,
                                           ViewFactory makeView)
    : defaults_(defaults), showHistory_(std::move(showHistory)), makeView_(std::move(makeView))
{
}

OnboardingController::~OnboardingController()
{
    // Deletes at once, without waiting for the event loop. The QPointer reads as null if the
    // window is already gone, and deleting null does nothing.
    delete window_.data();
}

OnboardingController& OnboardingController::shared()
{
    return SharedInstance<OnboardingController>::get("OnboardingController");
}

void OnboardingController::setShared(OnboardingController* controller)
{
    SharedInstance<OnboardingController>::install(controller);
}

bool OnboardingController::isOnboardingCompleted() const
{
    return defaults_.boolValue(SettingsKeys::onboardingCompleted).value_or(false);
}

void OnboardingController::showOnboardingIfNeeded(bool force)
{
    if (!force && isOnboardingCompleted())
        return;
    if (!window_) {
        window_ = new OnboardingWindow(makeView_(makeFinishAction()));
        connect(window_, &OnboardingWindow::closing, this, &OnboardingController::dropWindow);
        window_->centreOnScreen();
    }
    window_->bringToFront();
}

void OnboardingController::closeOnboarding()
{
    dropWindow();
}

// The flag is written first, then the window goes, then the hub opens. The action runs
// inside a click on the window's own button, so the window is deleted only once the
// click has returned.
OnboardingController::FinishAction OnboardingController::makeFinishAction()
{
    // The action holds its own copy of showHistory and a guarded pointer to the controller, so it
    // still sets the flag and opens the hub if the controller is gone. The defaults are held by
    // reference and must still exist.
    return [self = QPointer(this), &defaults = defaults_, showHistory = showHistory_] {
        defaults.setBool(SettingsKeys::onboardingCompleted, true);
        if (self)
            self->dropWindow();
        showHistory();
    };
}

void OnboardingController::dropWindow()
{
    if (!window_)
        return;
    OnboardingWindow* window = window_;
    // Cleared before the window is touched, so a nested call returns early and a new show request
    // builds a fresh window instead of raising the one on its way out.
    window_ = nullptr;
    // Cut before hiding, so nothing the old window still emits comes back to this controller.
    window->disconnect(this);
    window->hide();
    window->deleteLater();
}
