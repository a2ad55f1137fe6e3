/*
 * Tests ScratchpadView on top of a real ScratchpadController. Input enters where a user or the
 * program would cause it, as key presses, clicks or posted notifications, and the outcome is read
 * from the controller, the labels and the stored settings. The controller belongs to the fixture
 * and outlives the views, so several views can share one text and each has to follow changes made
 * elsewhere. Dictations reach the pad only while some view exists.
 */
#include "Base/NotificationCenter.h"
#include "EllowmarchHub/Components/KeycapBadge.h"
#include "EllowmarchHub/HubTestEnvironment.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Scratchpad/ScratchpadController.h"
#include "EllowmarchHub/Scratchpad/ScratchpadView.h"
#include "Platform/Testing/FakeAlerts.h"
#include "Platform/Testing/FakeUrlEvents.h"
#include "Support/QStringPrinting.h"
#include "SystemIntegration/CustomShortcutModel.h"
#include "SystemIntegration/NotificationNames.h"
#include "SystemIntegration/SettingsKeys.h"

#include <QTest>
#include <QTextEdit>

namespace {

class ScratchpadViewTest : public HubTestEnvironment {
protected:
    // Removes the default text so that the expected values hold just what a test puts in. Nothing
    // is stored by this, so tests can still check that the settings key is absent.
    ScratchpadViewTest() { controller.setMarkdownText({}); }

    void dictate(QVariantMap userInfo)
    {
        NotificationCenter::defaultCenter().post(NotificationNames::ellowMarchDidTranscribeText, {}, userInfo);
    }

    // Searches all descendants, so a test needs to know the wording of a label but not its place
    // in the layout.
    QStringList texts(const ScratchpadView& view) const
    {
        QStringList shown;
        for (const TextLabel* label : view.findChildren<TextLabel*>())
            shown << label->text();
        return shown;
    }

    // Matches the visible text or the tool tip and returns null if neither fits. Tests look a
    // button up anew after a click, because "Copy" turns into "Copied!" and the old words no
    // longer find it.
    SymbolButton* button(const ScratchpadView& view, const QString& textOrTip) const
    {
        for (SymbolButton* candidate : view.findChildren<SymbolButton*>()) {
            if (candidate->text() == textOrTip || candidate->toolTip() == textOrTip)
                return candidate;
        }
        return nullptr;
    }

    ScratchpadController controller;
};

struct CountCase {
    QString text;
    const char* words;
    const char* characters;
};

TEST_F(ScratchpadViewTest, TheFooterCountsWhiteSpaceSeparatedWordsAndUserPerceivedCharacters)
{
    ScratchpadView view(controller);
    // Characters are counted as a reader sees them: the thumb with its skin tone is four UTF-16
    // units but one character, and "\r\n" is one as well, so "one\r\ntwo" gives 3 + 1 + 3 = 7.
    // There is no singular form and no thousands separator.
    const CountCase cases[] = {
        {"", "0 words", "0 characters"},
        {"a  b\nc", "3 words", "6 characters"},
        {"   ", "0 words", "3 characters"},
        {QString::fromUtf8("👍🏽"), "1 words", "1 characters"},
        {"one\r\ntwo", "2 words", "7 characters"},
        {QString::fromUtf8("a\u2003b\u00a0c"), "3 words", "5 characters"},
        {QString("x ").repeated(1234), "1234 words", "2468 characters"},
    };
    // One view serves all cases, so the footer has to follow each change of the controller's text.
    for (const CountCase& entry : cases) {
        controller.setMarkdownText(entry.text);
        EXPECT_TRUE(texts(view).contains(entry.words))
            << entry.words << " in " << texts(view).join(" | ").toStdString();
        EXPECT_TRUE(texts(view).contains(entry.characters)) << entry.characters;
    }
    PreferredLanguages::setOverride(QStringList{"de"});
    // A new view is built after the language changes, so its labels are made in German. "zwei
    // Wörter" has 4 + 1 + 6 = 11 characters.
    ScratchpadView german(controller);
    controller.setMarkdownText("zwei Wörter");
    EXPECT_TRUE(texts(german).contains(QString::fromUtf8("2 Wörter")));
    EXPECT_TRUE(texts(german).contains("11 Zeichen"));
}

TEST_F(ScratchpadViewTest, EveryEditIsStoredAtOnceButShowingTheTextStoresNothing)
{
    controller.setMarkdownText("kept");
    ScratchpadView first(controller);
    ScratchpadView second(controller);
    EXPECT_EQ(first.editor().toPlainText(), "kept");
    EXPECT_FALSE(defaults.contains(SettingsKeys::scratchpadContent));

    // Puts the cursor behind "kept" wherever it was, so that typing gives "kept!".
    first.editor().moveCursor(QTextCursor::End);
    QTest::keyClicks(&first.editor(), "!");
    EXPECT_EQ(controller.markdownText(), "kept!");
    EXPECT_EQ(defaults.string(SettingsKeys::scratchpadContent), "kept!");
    // The second view was not touched; it gets the edit through the shared controller.
    EXPECT_EQ(second.editor().toPlainText(), "kept!");
}

TEST_F(ScratchpadViewTest, DeleteAllEmptiesAndStoresTheTextAndCancelKeepsIt)
{
    FakeAlerts alerts;
    controller.setMarkdownText("some notes");
    ScratchpadView view(controller);
    // The answers are indexes into the alert's buttons, used in order: 1 is "Cancel" for the first
    // click, 0 is "Delete All" for the second.
    alerts.setAnswers({1, 0});
    QTest::mouseClick(button(view, "Clear scratchpad"), Qt::LeftButton);
    EXPECT_EQ(controller.markdownText(), "some notes");
    EXPECT_FALSE(defaults.contains(SettingsKeys::scratchpadContent));
    QTest::mouseClick(button(view, "Clear scratchpad"), Qt::LeftButton);
    EXPECT_EQ(controller.markdownText(), "");
    // The empty text is stored as a value. Removing the key instead would bring the default text
    // back at the next launch.
    EXPECT_EQ(defaults.string(SettingsKeys::scratchpadContent), "");
    EXPECT_TRUE(view.editor().toPlainText().isEmpty());
    EXPECT_TRUE(texts(view).contains("0 words"));

    ASSERT_EQ(alerts.shown().size(), 2);
    const Alert& alert = alerts.shown()[0];
    EXPECT_EQ(alert.message, "Clear Scratchpad?");
    EXPECT_EQ(alert.informativeText, "All notes in this scratchpad will be deleted.");
    EXPECT_EQ(alert.buttons, (QStringList{"Delete All", "Cancel"}));
}

TEST_F(ScratchpadViewTest, TheCopyButtonShowsTheMarkAndTheFooterTheShortcutWhileItIsOn)
{
    ScratchpadView view(controller);
    ASSERT_NE(button(view, "Copy"), nullptr);
    QTest::mouseClick(button(view, "Copy"), Qt::LeftButton);
    ASSERT_NE(button(view, "Copied!"), nullptr);
    EXPECT_EQ(button(view, "Copied!")->look().symbol, "checkmark");
    // At exactly 1.5 seconds the mark is already gone.
    scheduler.advance(1.5);
    EXPECT_NE(button(view, "Copy"), nullptr);

    const KeycapBadge* badge = view.findChild<KeycapBadge*>();
    EXPECT_EQ(badge->keyText(), CustomShortcutModel::defaultScratchpad().displayString);
    // The view is never shown here, so isVisible() would be false in either state. isHidden()
    // tells whether the badge's surrounding widget was hidden explicitly.
    EXPECT_FALSE(badge->parentWidget()->isHidden());
    CustomShortcutModel::disabled().save(defaults);
    scheduler.runUntilIdle();
    EXPECT_TRUE(badge->parentWidget()->isHidden());
}

TEST_F(ScratchpadViewTest, DictatePostsTheProgramsToggleUrlToItsOwnHandler)
{
    FakeUrlEvents urlEvents;
    ScratchpadView view(controller);
    QTest::mouseClick(button(view, "Start/stop speech recording"), Qt::LeftButton);
    EXPECT_EQ(urlEvents.posted(), QStringList{"ellowmarch://toggle"});
}

// One posted dictation and the state it meets. An empty `onboarded` means that the key is missing
// from the settings, and `appended` is the whole pad afterwards, as the pad is emptied before each
// case.
struct ReceiverCase {
    const char* name;
    std::optional<bool> onboarded;
    bool ownWindowInFront;
    QVariantMap userInfo;
    QString appended;
};

TEST_F(ScratchpadViewTest, ADictationIsAppendedOnlyAfterOnboardingWithOneOfTheProgramsWindowsInFront)
{
    const QVariantMap good{{"text", " hello "}};
    // The first row meets every condition, and each later row breaks exactly one, so a failure
    // points at a single check. " hello " also shows that the text is trimmed on this path.
    const ReceiverCase cases[] = {
        {"all good", true, true, good, "hello"},
        {"onboarding not finished", false, true, good, ""},
        {"onboarding flag absent", std::nullopt, true, good, ""},
        {"another application in front", true, false, good, ""},
        {"no text", true, true, {{"other", "x"}}, ""},
        {"text not a string", true, true, {{"text", 42}}, ""},
        {"empty text", true, true, {{"text", ""}}, ""},
    };
    ScratchpadView view(controller);
    for (const ReceiverCase& entry : cases) {
        controller.setMarkdownText({});
        if (entry.onboarded)
            defaults.setBool(SettingsKeys::onboardingCompleted, *entry.onboarded);
        else
            defaults.remove(SettingsKeys::onboardingCompleted);
        if (entry.ownWindowInFront)
            workspace.activateCurrentApplication();
        else
            workspace.setFrontmostApplication(RunningApplication{4242, "org.example.Mail", "Mail"});
        dictate(entry.userInfo);
        EXPECT_EQ(controller.markdownText(), entry.appended) << entry.name;
    }
    // With no application in front the dictation is dropped too. The onboarding flag is still true
    // from the last row, so only the missing application can be the cause.
    workspace.setFrontmostApplication(std::nullopt);
    dictate(good);
    EXPECT_EQ(controller.markdownText(), "");
}

TEST_F(ScratchpadViewTest, ADictationIsAppendedOnceHoweverManyViewsExistAndNowhereWithoutOne)
{
    // Both conditions for receiving are met from here on, so the first dictation can be lost only
    // because no view exists yet.
    defaults.setBool(SettingsKeys::onboardingCompleted, true);
    workspace.activateCurrentApplication();
    dictate({{"text", "lost"}});
    EXPECT_EQ(controller.markdownText(), "");
    {
        ScratchpadView hubTab(controller);
        // Opens the controller's own window beside hubTab. The dictation must still be added once,
        // not "once\n\nonce".
        controller.showScratchpad();
        dictate({{"text", "once"}});
        EXPECT_EQ(controller.markdownText(), "once");
    }
    // hubTab is gone, but the window is still there and keeps receiving.
    dictate({{"text", "still the window's"}});
    EXPECT_EQ(controller.markdownText(), "once\n\nstill the window's");
}

} // namespace
