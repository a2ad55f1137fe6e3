#pragma once

#include "EllowmarchHub/Onboarding/BreadcrumbState.h"
#include "LocalInference/TranscriptionLanguage.h"

#include <QString>
#include <QStringList>

// What the wizard's frame and steps derive from the step shown and the stored settings.
namespace OnboardingSteps {

bool showsBackButton(int currentStep);
// The last step ends the wizard instead of going on.
bool showsFinishButton(int currentStep);
BreadcrumbState breadcrumbState(int step, int currentStep);
// The key cap of the stored trigger key: "fn", "⌥" or "⌘".
QString keycapText(const QString& triggerKeyRaw);
// The language the wizard proposes while none is stored: the one language of the
// preferred ones that the recogniser knows, else "auto".
QString defaultLanguageRaw(const QStringList& preferredLanguages);
// A stored value read leniently: any case of a known code, else "auto".
TranscriptionLanguage languageFromRaw(const QString& languageRaw);

} // namespace OnboardingSteps
