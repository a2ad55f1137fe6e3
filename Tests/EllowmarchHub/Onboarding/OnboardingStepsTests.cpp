/*
 * Checks the free functions that decide what the wizard shows for a step number, a stored trigger
 * key or a stored language. They take plain values and return plain values, so no fixture is
 * needed.
 */
#include "EllowmarchHub/Onboarding/OnboardingSteps.h"
#include "Support/QStringPrinting.h"

#include <gtest/gtest.h>

namespace {

using namespace OnboardingSteps;

TEST(OnboardingStepsTest, FooterButtonsPerStep)
{
    struct Case {
        int step;
        bool back;
        bool finish;
    };
    // Back is missing on step 1 alone, and Finish appears on step 5 alone.
    const Case cases[] = {{1, false, false}, {2, true, false}, {3, true, false}, {4, true, false}, {5, true, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(showsBackButton(c.step), c.back) << c.step;
        EXPECT_EQ(showsFinishButton(c.step), c.finish) << c.step;
    }
}

TEST(OnboardingStepsTest, BreadcrumbsBeforeAtAndAfterTheCurrentStep)
{
    // The first argument is the breadcrumb's own step and the second the current one: 2 against 3
    // is earlier, 4 against 3 is later.
    EXPECT_EQ(breadcrumbState(1, 3), BreadcrumbState::earlier);
    EXPECT_EQ(breadcrumbState(2, 3), BreadcrumbState::earlier);
    EXPECT_EQ(breadcrumbState(3, 3), BreadcrumbState::current);
    EXPECT_EQ(breadcrumbState(4, 3), BreadcrumbState::later);
    EXPECT_EQ(breadcrumbState(1, 1), BreadcrumbState::current);
    EXPECT_EQ(breadcrumbState(5, 5), BreadcrumbState::current);
}

TEST(OnboardingStepsTest, KeycapOfTheStoredTriggerKey)
{
    EXPECT_EQ(keycapText("fn"), "fn");
    EXPECT_EQ(keycapText("rightOption"), "⌥");
    EXPECT_EQ(keycapText("rightCommand"), "⌘");
    // The command sign is the fallback for whatever is not exactly "fn" or "rightOption",
    // including wrong case and the empty string.
    EXPECT_EQ(keycapText("RightOption"), "⌘") << "the comparison is exact";
    EXPECT_EQ(keycapText(""), "⌘");
}

TEST(OnboardingStepsTest, DefaultLanguageIsTheOneSuggestionElseAuto)
{
    EXPECT_EQ(defaultLanguageRaw({"de-DE", "de-AT"}), "de");
    EXPECT_EQ(defaultLanguageRaw({"de-DE", "en-US"}), "auto");
    EXPECT_EQ(defaultLanguageRaw({}), "auto");
    // A preferred language that yields no suggestion counts as none at all, so the result is
    // "auto" as for the empty list.
    EXPECT_EQ(defaultLanguageRaw({"tlh"}), "auto");
}

TEST(OnboardingStepsTest, StoredLanguageIsReadLeniently)
{
    // Case is ignored here, unlike for the trigger key, and unknown or empty text becomes "auto"
    // instead of an error.
    EXPECT_EQ(languageFromRaw("DE").rawValue(), "de");
    EXPECT_EQ(languageFromRaw("xx").rawValue(), "auto");
    EXPECT_EQ(languageFromRaw("").rawValue(), "auto");
    EXPECT_EQ(languageFromRaw("auto").rawValue(), "auto");
}

} // namespace
