/*
 * Checks how the wizard's language choices follow from the user's preferred languages and the
 * stored setting. A table of cases compares the suggested cards, the recommendation, the selected
 * card and the picker's value, and a second test checks that the picker's list complements the
 * cards.
 */
#include "Base/PreferredLanguages.h"
#include "EllowmarchHub/Onboarding/LanguageChoices.h"
#include "Support/QStringPrinting.h"

#include <gtest/gtest.h>

namespace {

QStringList codes(const QList<TranscriptionLanguage>& languages)
{
    QStringList result;
    for (const TranscriptionLanguage& language : languages)
        result.append(language.rawValue());
    return result;
}

class LanguageChoicesTest : public testing::Test {
protected:
    // The override applies to the whole process, so the destructor lifts it again for later tests.
    LanguageChoicesTest() { PreferredLanguages::setOverride(QStringList{"en"}); }
    ~LanguageChoicesTest() override { PreferredLanguages::setOverride(std::nullopt); }
};

TEST_F(LanguageChoicesTest, CardsRecommendationAndSelectionFollowThePreferredLanguagesAndTheSetting)
{
    struct Case {
        QStringList preferred;
        QString stored;
        QStringList suggestions;
        QString recommended;
        QString selectedCard; // empty: none
        QString picker;
    };
    // Regions fold together: de-DE and de-AT give the single card "de", which is then recommended,
    // while two different languages make "auto" the recommendation. At most three cards appear, so
    // a stored "it" in fifth place selects no card and shows in the picker. A stored "EN" still
    // matches "en", and the unknown "xx" counts as "auto".
    const Case cases[] = {
        {{"de-DE", "en-US"}, "", {"de", "en"}, "auto", "auto", ""},
        {{"de-DE", "de-AT"}, "", {"de"}, "de", "auto", ""},
        {{"de-DE", "de-AT"}, "de", {"de"}, "de", "de", ""},
        {{"en-US", "en-GB"}, "EN", {"en"}, "en", "en", ""},
        {{"de", "en", "fr", "es", "it"}, "", {"de", "en", "fr"}, "auto", "auto", ""},
        {{"de", "en", "fr", "es", "it"}, "it", {"de", "en", "fr"}, "auto", "", "it"},
        {{"tlh"}, "xx", {}, "auto", "auto", ""},
    };
    for (const Case& c : cases) {
        const std::string label = c.preferred.join(u',').toStdString() + " / " + c.stored.toStdString();
        const LanguageChoices choices = LanguageChoices::make(c.preferred, c.stored);
        EXPECT_EQ(codes(choices.suggestions), c.suggestions) << label;
        EXPECT_EQ(choices.recommended.rawValue(), c.recommended) << label;
        QStringList cards = QStringList{"auto"} + c.suggestions;
        QString selected;
        for (const QString& card : cards) {
            // The optional is dereferenced unchecked, so the suggestions in the table must be
            // codes that fromRawValue knows.
            if (choices.isSelected(*TranscriptionLanguage::fromRawValue(card)))
                selected = card;
        }
        EXPECT_EQ(selected, c.selectedCard) << label;
        EXPECT_EQ(choices.pickerValue(), c.picker) << label;
    }
}

TEST_F(LanguageChoicesTest, ThePickerHoldsEveryLanguageButTheSuggestions)
{
    const LanguageChoices choices = LanguageChoices::make({"de", "en", "fr", "es"}, "");
    const QStringList others = codes(choices.otherLanguages);
    EXPECT_FALSE(others.contains("de"));
    EXPECT_FALSE(others.contains("fr"));
    EXPECT_TRUE(others.contains("es")) << "the fourth suggestion goes to the picker";
    // Four preferred languages give three cards, so the picker's list is three short of all
    // languages.
    EXPECT_EQ(others.size() + 3, TranscriptionLanguage::allLanguages().size());
}

} // namespace
