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
class TryAgainButton;

// The wizard's last step: whether the speech model is ready (with its download), the key
// to hold and a sentence to say, and a practice field that receives every dictation
// finished while the step is shown. Any text in the field counts as success. The step
// starts no recording of its own: the dictation is the program's usual one. When the model's
// download or load failed, the status box says why and offers to try again.
class TestDictationStepView : public QWidget {
    Q_OBJECT

public:
    TestDictationStepView(OnboardingViewModel& model, OnboardingSettings& settings, ModelStatusManager& modelStatus,
                          QWidget* parent = nullptr);

    // What a test reads.
    bool showsReadyBox() const;
    bool showsDownloadBar() const;
    bool showsSuccess() const;
    bool showsFailure() const;
    const TextLabel& statusDescription() const { return *statusDescription_; }
    TryAgainButton& retryButton() const { return *retry_; }
    PracticeField& practiceField() const { return *field_; }
    const KeycapBadge& keycap() const { return *keycap_; }

private:
    QWidget* notReadyBox();
    QWidget* readyBox();
    QWidget* practiceArea();
    void showModelStatus();
    static QString placeholder(bool ready, bool failed);
    void showText();

    OnboardingViewModel& model_;
    OnboardingSettings& settings_;
    ModelStatusManager& modelStatus_;
    TestDictationReceiver receiver_;
    QWidget* notReadyBox_ = nullptr;
    QWidget* spinner_ = nullptr;
    QWidget* failureMark_ = nullptr;
    QWidget* waitNote_ = nullptr;
    TextLabel* statusTitle_ = nullptr;
    TextLabel* statusDescription_ = nullptr;
    QProgressBar* downloadBar_ = nullptr;
    TryAgainButton* retry_ = nullptr;
    QWidget* readyBox_ = nullptr;
    KeycapBadge* keycap_ = nullptr;
    PracticeField* field_ = nullptr;
    QWidget* success_ = nullptr;
};
