/*
 * Checks that interface texts come out in German or English according to the first preferred
 * language, and that notification constants keep their literal spelling. The language is looked up
 * whenever a text is requested, so a test sets the override, calls the text functions and
 * compares. Notifications are checked by observing under the literal name and posting through the
 * constant.
 */
#include "Base/NotificationCenter.h"
#include "Base/PreferredLanguages.h"
#include "SystemIntegration/EllowmarchL10n.h"
#include "SystemIntegration/NotificationNames.h"

#include <gtest/gtest.h>

namespace {

class EllowmarchL10nTest : public testing::Test {
protected:
    // The override belongs to the process, not to the fixture, and would otherwise reach later
    // tests.
    void TearDown() override { PreferredLanguages::setOverride(std::nullopt); }
};

struct LanguageCase {
    QStringList languages;
    bool german;
};

TEST_F(EllowmarchL10nTest, OnlyTheFirstPreferredLanguageDecides)
{
    // A first entry of "de", with or without a region, gives German. Case counts, so "DE-de" does
    // not, and "en-DE" stays English even with "de-DE" behind it. An empty list gives English.
    const std::vector<LanguageCase> cases = {
        {{"de-CH"}, true},           {{"de"}, true}, {{"de-AT", "en-US"}, true}, {{"en-US"}, false},
        {{"en-DE", "de-DE"}, false}, {{"d"}, false}, {{"DE-de"}, false},         {{}, false},
    };
    for (const LanguageCase& c : cases) {
        PreferredLanguages::setOverride(c.languages);
        SCOPED_TRACE(c.languages.join(u',').toStdString());
        EXPECT_EQ(EllowmarchL10n::isGerman(), c.german);
        EXPECT_EQ(EllowmarchL10n::tr("Quit", "Beenden"), c.german ? "Beenden" : "Quit");
        EXPECT_EQ(EllowmarchL10n::Menu::quit(), c.german ? "Ellowmarch beenden" : "Quit Ellowmarch");
    }
}

TEST_F(EllowmarchL10nTest, AChangedLanguageListShowsInTheNextText)
{
    PreferredLanguages::setOverride(QStringList{"en-US"});
    EXPECT_EQ(EllowmarchL10n::HUD::inserted(), "Inserted");
    // Asking twice gives a text kept from an earlier call the chance to show up as a wrong answer
    // after the switch to German.
    EXPECT_EQ(EllowmarchL10n::HUD::inserted(), "Inserted");

    PreferredLanguages::setOverride(QStringList{"de-DE"});
    EXPECT_EQ(EllowmarchL10n::HUD::inserted(), QString::fromUtf8("Eingefügt"));
    EXPECT_TRUE(EllowmarchL10n::isGerman());
}

TEST_F(EllowmarchL10nTest, TextsKeepTheirExactCharacters)
{
    // These texts are the same in both languages, so one expectation serves both rounds.
    for (const char* language : {"en-US", "de-DE"}) {
        PreferredLanguages::setOverride(QStringList{language});
        SCOPED_TRACE(language);
        // Three full stops, never an ellipsis character.
        EXPECT_EQ(EllowmarchL10n::Menu::openHub(), "Ellowmarch Hub...");
        EXPECT_EQ(EllowmarchL10n::Modes::codeTerminal(), "Code & Terminal");
        EXPECT_EQ(EllowmarchL10n::HUD::quickCopy(), EllowmarchL10n::Menu::copy());
    }
    PreferredLanguages::setOverride(QStringList{"en-GB"});
    EXPECT_EQ(EllowmarchL10n::Menu::liveTranslation(), QString::fromUtf8("Live Translation (~100 Languages → EN)"));
    PreferredLanguages::setOverride(QStringList{"de-CH"});
    EXPECT_EQ(EllowmarchL10n::Menu::liveTranslation(), QString::fromUtf8("Live-Übersetzung (~100 Sprachen → EN)"));
    EXPECT_EQ(EllowmarchL10n::Menu::closeWindow(), QString::fromUtf8("Fenster schließen"));
}

TEST(NotificationNamesTest, ObserversRegisteredByTheLiteralNameReceivePostsThroughTheConstant)
{
    const std::vector<std::pair<QString, const char*>> names = {
        {NotificationNames::ellowMarchDidTranscribeText, "ellowMarchDidTranscribeText"},
        {NotificationNames::ellowMarchPermissionsChanged, "ellowMarchPermissionsChanged"},
        {NotificationNames::ellowMarchTriggerKeyChanged, "ellowMarchTriggerKeyChanged"},
        {NotificationNames::ellowMarchScratchpadShortcutChanged, "ellowMarchScratchpadShortcutChanged"},
        {NotificationNames::ellowMarchGlobalHotKeyRegistrationChanged, "ellowMarchGlobalHotKeyRegistrationChanged"},
    };
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The observer uses the literal and the post uses the constant, so a change to either spelling
    // leaves received empty.
    for (const auto& [constant, literal] : names) {
        SCOPED_TRACE(literal);
        QStringList received;
        const auto id =
            center.addObserver(QString::fromLatin1(literal), [&](const Notification& n) { received << n.name; });
        // Delivery happens within post, so received can be compared at once. The observer refers
        // to this round's local list and has to be removed before the round ends.
        center.post(constant);
        center.removeObserver(id);
        EXPECT_EQ(received, QStringList{QString::fromLatin1(literal)});
    }
}

} // namespace
