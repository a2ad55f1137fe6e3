#pragma once

#include "EllowmarchHub/Onboarding/OnboardingWindow.h"

#include <QObject>
#include <QPointer>

#include <functional>

class UserDefaults;

// Owns the setup wizard's window and the flag that records that the wizard was finished.
// It is the only way the wizard is shown. Every show after a close or a finish builds a new
// window with a new view and view model, so the wizard starts again on its first step.
// Main thread.
class OnboardingController : public QObject {
    Q_OBJECT

public:
    using FinishAction = std::function<void()>;
    // Makes the window's content, whose finish button runs the action.
    using ViewFactory = std::function<QWidget*(FinishAction onFinish)>;

    // showHistory opens the hub window on its history tab. The window shows the wizard's own
    // view on the program's model status, unless makeView makes another.
    OnboardingController(UserDefaults& defaults, std::function<void()> showHistory);
    OnboardingController(UserDefaults& defaults, std::function<void()> showHistory, ViewFactory makeView);
    ~OnboardingController() override;

    static OnboardingController& shared();
    static void setShared(OnboardingController* controller);

    // Read afresh on every call; an absent flag reads as false.
    bool isOnboardingCompleted() const;
    // Shows the wizard unless force is false and it was finished before. A window that is
    // open only comes to the front and keeps its step.
    void showOnboardingIfNeeded(bool force);
    // Takes the window away without touching the flag.
    void closeOnboarding();

    OnboardingWindow* window() const { return window_; }

private:
    FinishAction makeFinishAction();
    void dropWindow();

    UserDefaults& defaults_;
    std::function<void()> showHistory_;
    ViewFactory makeView_;
    QPointer<OnboardingWindow> window_;
};
