#pragma once

#include <QWidget>

class KeycapBadge;
class OnboardingSettings;

// The wizard's first step: what the program is, three of its strengths, and how a
// dictation works, with the key cap of the trigger key that applies. It has no controls;
// the frame's Continue button leaves it.
class WelcomeStepView : public QWidget {
    Q_OBJECT

public:
    explicit WelcomeStepView(OnboardingSettings& settings, QWidget* parent = nullptr);

    const KeycapBadge& keycap() const { return *keycap_; }

private:
    QWidget* howItWorks();

    OnboardingSettings& settings_;
    KeycapBadge* keycap_ = nullptr;
};
