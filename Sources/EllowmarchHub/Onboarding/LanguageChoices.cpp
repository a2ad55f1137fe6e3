/*
 * Splits the known languages between the cards and the picker, and finds out on which side the
 * stored language lies.
 */
#include "EllowmarchHub/Onboarding/LanguageChoices.h"

#include "EllowmarchHub/Onboarding/OnboardingSteps.h"

LanguageChoices LanguageChoices::make(const QStringList& preferredLanguages, const QString& languageRaw)
{
    LanguageChoices choices;
    const QList<TranscriptionLanguage> all = TranscriptionLanguage::suggested(preferredLanguages);
    choices.suggestions = all.mid(0, maximumSuggestions);
    // Counts the full list, before the cut to three. With two or more candidates none stands out,
    // so automatic detection stays the recommended card.
    if (all.size() == 1)
        choices.recommended = all.front();
    for (const TranscriptionLanguage& language : TranscriptionLanguage::allLanguages()) {
        if (!choices.suggestions.contains(language))
            choices.otherLanguages.append(language);
    }
    choices.stored = OnboardingSteps::languageFromRaw(languageRaw);
    choices.storedIsOther = !choices.stored.isAuto() && !choices.suggestions.contains(choices.stored);
    return choices;
}
