/*
 * Ties one notification observer to the object's lifetime and forwards its text to the model,
 * which the observer holds by reference and which must therefore outlive this object.
 */
#include "EllowmarchHub/Onboarding/TestDictationReceiver.h"

#include "EllowmarchHub/Onboarding/OnboardingViewModel.h"
#include "SystemIntegration/NotificationNames.h"

TestDictationReceiver::TestDictationReceiver(OnboardingViewModel& model)
    : observer_(NotificationCenter::defaultCenter().addObserver(
        NotificationNames::ellowMarchDidTranscribeText, [&model](const Notification& notification) {
            const QVariant text = notification.userInfo.value(QStringLiteral("text"));
            // The exact type is asked for because a variant would also turn a number into a
            // string.
            if (text.typeId() == QMetaType::QString && !text.toString().isEmpty())
                model.didReceiveTranscribedText(text.toString());
        }))
{
}

TestDictationReceiver::~TestDictationReceiver()
{
    NotificationCenter::defaultCenter().removeObserver(observer_);
}
