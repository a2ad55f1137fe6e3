#include "EllowmarchHub/Onboarding/OnboardingViewModel.h"

#include "Platform/MicrophoneAccess.h"
#include "Platform/SystemSettings.h"
#include "SystemIntegration/ShortcutManager.h"

#include <QCoreApplication>
#include <QPointer>

OnboardingViewModel::OnboardingViewModel(QObject* parent) : QObject(parent)
{
    checkPermissionsLive();
}

void OnboardingViewModel::checkPermissionsLive()
{
    hasAccessibility_ = ShortcutManager::checkAccessibilityPermissions(false);
    hasMicrophone_ = MicrophoneAccess::shared().authorization() == MicrophoneAuthorization::granted;
    emit permissionsChanged();
}

void OnboardingViewModel::requestMicrophoneAccess()
{
    switch (MicrophoneAccess::shared().authorization()) {
    case MicrophoneAuthorization::denied: SystemSettings::shared().open(SystemSettingsPane::microphone); return;
    case MicrophoneAuthorization::granted: setHasMicrophone(true); return;
    case MicrophoneAuthorization::undetermined:
    case MicrophoneAuthorization::restricted: askForMicrophone(); return;
    }
}

// The answer may come on any thread and after the wizard was closed: it reaches the model
// on the main thread, and only while the model exists.
void OnboardingViewModel::askForMicrophone()
{
    MicrophoneAccess::shared().requestAccess([self = QPointer(this)](bool granted) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, granted] {
                if (self)
                    self->setHasMicrophone(granted);
            },
            Qt::QueuedConnection);
    });
}

void OnboardingViewModel::nextStep()
{
    if (currentStep_ >= stepCount)
        return;
    setCurrentStep(currentStep_ + 1);
    checkPermissionsLive();
}

void OnboardingViewModel::prevStep()
{
    if (currentStep_ > 1)
        setCurrentStep(currentStep_ - 1);
}

void OnboardingViewModel::didReceiveTranscribedText(const QString& text)
{
    setTestDictationText(text);
}

void OnboardingViewModel::setTestDictationText(const QString& text)
{
    if (text == testDictationText_)
        return;
    testDictationText_ = text;
    emit testDictationTextChanged(text);
}

void OnboardingViewModel::setCurrentStep(int step)
{
    currentStep_ = step;
    emit currentStepChanged(step);
}

void OnboardingViewModel::setHasMicrophone(bool granted)
{
    hasMicrophone_ = granted;
    emit permissionsChanged();
}
