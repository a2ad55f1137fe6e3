#pragma once

#include "Platform/SystemSettingsPane.h"

#include <QObject>
#include <QString>

// The state of one run of the setup wizard: the step shown, the two permissions and the
// text of the test dictation. Made anew with every onboarding window, so each run starts
// on the first step with freshly read permissions. Main thread.
class OnboardingViewModel : public QObject {
    Q_OBJECT

public:
    static constexpr int stepCount = 5;

    // Reads both permissions.
    explicit OnboardingViewModel(QObject* parent = nullptr);

    // 1 welcome, 2 permissions, 3 language, 4 dictation key, 5 test dictation.
    int currentStep() const { return currentStep_; }
    bool hasAccessibility() const { return hasAccessibility_; }
    bool hasMicrophone() const { return hasMicrophone_; }
    QString testDictationText() const { return testDictationText_; }

    // Re-reads both permissions without asking the user; tells the listeners even when
    // nothing changed.
    void checkPermissionsLive();
    // Asks for the microphone when that was never decided, opens the desktop's microphone
    // settings when it was refused, and otherwise takes the permission as given.
    void requestMicrophoneAccess();
    // Opens the desktop's settings on a page; where no program has it, an alert says so.
    void openSettings(SystemSettingsPane pane);
    // One step forward, then the permissions are read again; nothing on the last step.
    void nextStep();
    // One step back; nothing on the first step.
    void prevStep();
    // Replaces the practice text with a dictation's result.
    void didReceiveTranscribedText(const QString& text);
    // The practice field's own edits.
    void setTestDictationText(const QString& text);

signals:
    void currentStepChanged(int step);
    void permissionsChanged();
    void testDictationTextChanged(const QString& text);

private:
    void setCurrentStep(int step);
    void setHasMicrophone(bool granted);
    void askForMicrophone();

    int currentStep_ = 1;
    bool hasAccessibility_ = false;
    bool hasMicrophone_ = false;
    QString testDictationText_;
};
