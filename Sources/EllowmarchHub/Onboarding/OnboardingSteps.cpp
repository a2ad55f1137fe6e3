/*
 * Holds the wizard's small decisions as functions without state, so the views can ask them at any
 * time. Steps count from 1.
 */
#include "EllowmarchHub/Onboarding/OnboardingSteps.h"

#include "EllowmarchHub/Onboarding/OnboardingViewModel.h"

namespace OnboardingSteps {

bool showsBackButton(int currentStep)
{
    return currentStep > 1;
}

bool showsFinishButton(int currentStep)
{
    return currentStep == OnboardingViewModel::stepCount;
}

BreadcrumbState breadcrumbState(int step, int currentStep)
{
    if (step < currentStep)
        return BreadcrumbState::earlier;
    return step == currentStep ? BreadcrumbState::current : BreadcrumbState::later;
}

// Any value other than the two tested here, an unknown one included, gives "⌘".
QString keycapText(const QString& triggerKeyRaw)
{
    if (triggerKeyRaw == QStringLiteral("fn"))
        return QStringLiteral("fn");
    return triggerKeyRaw == QStringLiteral("rightOption") ? QStringLiteral("⌥") : QStringLiteral("⌘");
}

// Uses the same rule as the recommended card in LanguageChoices::make, so the proposed and the
// recommended language agree. One suggestion is taken; none or several give automatic detection.
QString defaultLanguageRaw(const QStringList& preferredLanguages)
{
    const QList<TranscriptionLanguage> suggestions = TranscriptionLanguage::suggested(preferredLanguages);
    return suggestions.size() == 1 ? suggestions.front().rawValue() : TranscriptionLanguage::automatic().rawValue();
}

TranscriptionLanguage languageFromRaw(const QString& languageRaw)
{
    return TranscriptionLanguage::fromRawValue(languageRaw).value_or(TranscriptionLanguage::automatic());
}

} // namespace OnboardingSteps
