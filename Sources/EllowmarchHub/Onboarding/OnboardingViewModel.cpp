/*
 * Holds the state behind the wizard's steps and announces each change by a signal. A read sets
 * both permission flags at once without asking, while a microphone request sets only its own flag,
 * either straight away or when the answer comes back on the main thread. Step moves go through one
 * setter that keeps the number between 1 and stepCount, given the checks in nextStep and prevStep.
 */
#include "EllowmarchHub/Onboarding/OnboardingViewModel.h"

#include "Platform/Alerts.h"
#include "Platform/MicrophoneAccess.h"
#include "Platform/SystemSettings.h"
#include "SystemIntegration/EllowmarchL10n.h"
#include "SystemIntegration/ShortcutManager.h"

#include <QCoreApplication>
#include <QPointer>

OnboardingViewModel::OnboardingViewModel(QObject* parent) : QObject(parent)
{
    checkPermissionsLive();
}

void OnboardingViewModel::checkPermissionsLive()
{
    // The false keeps this a mere look at the state; the permissions step passes true when the
    // user presses Allow.
    hasAccessibility_ = ShortcutManager::checkAccessibilityPermissions(false);
    hasMicrophone_ = MicrophoneAccess::shared().authorization() == MicrophoneAuthorization::granted;
    emit permissionsChanged();
}

void OnboardingViewModel::requestMicrophoneAccess()
{
    switch (MicrophoneAccess::shared().authorization()) {
    case MicrophoneAuthorization::denied: openSettings(SystemSettingsPane::microphone); return;
    // The flag may be older than the real permission, so it is brought up to date here without a
    // prompt.
    case MicrophoneAuthorization::granted: setHasMicrophone(true); return;
    case MicrophoneAuthorization::undetermined:
    case MicrophoneAuthorization::restricted: askForMicrophone(); return;
    }
}

void OnboardingViewModel::openSettings(SystemSettingsPane pane)
{
    if (SystemSettings::shared().open(pane))
        return;
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = EllowmarchL10n::tr(QStringLiteral("The settings could not be opened."),
                                       QString::fromUtf8("Die Einstellungen konnten nicht geöffnet werden."));
    alert.informativeText =
        EllowmarchL10n::tr(QStringLiteral("No settings program for this is installed on this computer."),
                           QStringLiteral("Auf diesem Computer ist dafür kein Einstellungsprogramm installiert."));
    Alerts::shared().runModal(alert);
}

// The answer may come on any thread and after the wizard was closed: it reaches the model
// on the main thread, and only while the model exists.
void OnboardingViewModel::askForMicrophone()
{
    MicrophoneAccess::shared().requestAccess([self = QPointer(this)](bool granted) {
        // The pointer is tested inside the queued call, not before it: the wizard could close
        // between a test on the answering thread and the call's turn on the main thread.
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
    // Steps count from 1, so stepCount is itself the last step: 4 moves on to 5, and 5 stays.
    if (currentStep_ >= stepCount)
        return;
    setCurrentStep(currentStep_ + 1);
    // Comes after the move, so directly connected listeners hear currentStepChanged first and
    // permissionsChanged second.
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
    // Equal text emits nothing, so a listener that writes the text straight back does not start
    // another round.
    if (text == testDictationText_)
        return;
    testDictationText_ = text;
    emit testDictationTextChanged(text);
}

void OnboardingViewModel::setCurrentStep(int step)
{
    // Stored before the signal, so that a listener calling currentStep() reads the new step.
    currentStep_ = step;
    emit currentStepChanged(step);
}

void OnboardingViewModel::setHasMicrophone(bool granted)
{
    hasMicrophone_ = granted;
    emit permissionsChanged();
}
