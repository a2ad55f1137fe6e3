#pragma once

#include <QWidget>

#include <functional>

class LuxuryPrimaryButton;
class ModelStatusManager;
class OnboardingHeader;
class OnboardingSettings;
class OnboardingViewModel;
class SymbolButton;
class UserDefaults;

// The setup wizard's content: the header with the steps' names and the model's state, the
// view of the step shown, and the footer with Back, Continue and, on the last step, the
// button that finishes the wizard. Nothing is ever disabled: every step can be left without
// granting, choosing or dictating anything. A step's view is made when the step comes on
// screen and goes when it leaves; the state it shows lives in the view model and the
// settings. The permissions are read again when the view is shown and whenever the program
// becomes the active application. Main thread.
class OnboardingView : public QWidget {
    Q_OBJECT

public:
    // `onFinish` runs when the last step's button is pressed, and nothing else with it.
    OnboardingView(std::function<void()> onFinish, ModelStatusManager& modelStatus, UserDefaults& defaults,
                   QWidget* parent = nullptr);

    OnboardingViewModel& viewModel() const { return *model_; }
    OnboardingSettings& settings() const { return *settings_; }
    const OnboardingHeader& header() const { return *header_; }
    QWidget* stepView() const { return stepView_; }
    SymbolButton& backButton() const { return *back_; }
    LuxuryPrimaryButton& continueButton() const { return *continue_; }
    LuxuryPrimaryButton& finishButton() const { return *finish_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* footer();
    QWidget* makeStepView(int step);
    void showStep(int step);
    void goOn();

    std::function<void()> onFinish_;
    ModelStatusManager& modelStatus_;
    OnboardingViewModel* model_;
    OnboardingSettings* settings_;
    OnboardingHeader* header_;
    QWidget* stepArea_;
    QWidget* stepView_ = nullptr;
    SymbolButton* back_ = nullptr;
    LuxuryPrimaryButton* continue_ = nullptr;
    LuxuryPrimaryButton* finish_ = nullptr;
};
