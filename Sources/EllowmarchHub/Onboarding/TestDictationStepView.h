#pragma once

#include "EllowmarchHub/Onboarding/TestDictationReceiver.h"

#include <QWidget>

class CardFrame;
class KeycapBadge;
class ModelStatusManager;
class OnboardingSettings;
class OnboardingViewModel;
class PracticeField;
class QProgressBar;
class TextLabel;

// The wizard's last step: whether the speech model is ready (with its download), the key
// to hold and a sentence to say, and a practice field that receives every dictation
// finished while the step is shown. Any text in the field counts as success. The step
// starts no recording of its own: the dictation is the program's usual one.
class TestDictationStepView : public QWidget {
    Q_OBJECT

public:
    TestDictationStepView(OnboardingViewModel& model, OnboardingSettings& settings, ModelStatusManager& modelStatus,
                          QWidget* parent = nullptr);

    // What a test reads.
    bool showsReadyBox() const;
    bool showsDownloadBar() const;
    bool showsSuccess() const;
    PracticeField& practiceField() const { return *field_; }
    const KeycapBadge& keycap() const { return *keycap_; }

private:
    QWidget* notReadyBox();
    QWidget* readyBox();
    QWidget* practiceArea();
    void showModelStatus();
    void showText();

    OnboardingViewModel& model_;
    OnboardingSettings& settings_;
    ModelStatusManager& modelStatus_;
    TestDictationReceiver receiver_;
    QWidget* notReadyBox_ = nullptr;
    TextLabel* statusTitle_ = nullptr;
    TextLabel* statusDescription_ = nullptr;
    QProgressBar* downloadBar_ = nullptr;
    QWidget* readyBox_ = nullptr;
    KeycapBadge* keycap_ = nullptr;
    PracticeField* field_ = nullptr;
    QWidget* success_ = nullptr;
};
