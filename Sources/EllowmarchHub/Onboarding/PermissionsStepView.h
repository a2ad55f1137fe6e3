#pragma once

#include <QWidget>

class OnboardingViewModel;
class PermissionCard;

// The wizard's second step: the keyboard-access ("accessibility") and microphone
// permissions, each on a card that asks for it, links to the desktop's settings pages, and
// a picture of what the user switches on there. The cards follow the view model's
// permission flags; nothing here blocks going on.
class PermissionsStepView : public QWidget {
    Q_OBJECT

public:
    explicit PermissionsStepView(OnboardingViewModel& model, QWidget* parent = nullptr);

    PermissionCard& accessibilityCard() const { return *accessibility_; }
    PermissionCard& microphoneCard() const { return *microphone_; }

private:
    QWidget* leftColumn();
    void showPermissions();

    OnboardingViewModel& model_;
    PermissionCard* accessibility_ = nullptr;
    PermissionCard* microphone_ = nullptr;
};
