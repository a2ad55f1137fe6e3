/*
 * The style studio's preview texts, its pills and its card for the frontmost application are
 * checked under virtual time. A fake workspace supplies the application, which the view reads when
 * it is made, on a two-second poll and when the refresh button is clicked. The scheduler, the
 * language and the first application must be in place before a model or view is created, because
 * creation already reads them.
 */
#include "Base/PreferredLanguages.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/StyleStudio/CustomModesStudioView.h"
#include "EllowmarchHub/StyleStudio/CustomModesStudioViewModel.h"
#include "Platform/Testing/FakeDesktopAppearance.h"
#include "Platform/Testing/FakeWorkspace.h"
#include "Platform/Testing/VirtualScheduler.h"
#include "Support/QStringPrinting.h"

#include <gtest/gtest.h>

namespace {

// Either part may be missing, as with a process that reports no name.
RunningApplication application(std::optional<QString> bundleId, std::optional<QString> name)
{
    RunningApplication app;
    app.bundleIdentifier = std::move(bundleId);
    app.localizedName = std::move(name);
    return app;
}

// Sets up the surroundings the models pick up by themselves, since they are constructed without
// arguments.
class StyleStudioTest : public testing::Test {
protected:
    StyleStudioTest()
    {
        // Made the main scheduler first, so that a model's poll runs on virtual time and moves
        // only when a test advances it.
        scheduler.makeMain();
        PreferredLanguages::setOverride(QStringList{"en"});
        workspace.setFrontmostApplication(application("ellowmarch", "Ellowmarch"));
    }
    // The view models the test made cancelled their polling; it ends on the scheduler's next pass.
    void TearDown() override { scheduler.runUntilIdle(); }
    ~StyleStudioTest() override { PreferredLanguages::setOverride(std::nullopt); }

    // Declared first and so destroyed last, after the two fakes below.
    VirtualScheduler scheduler;
    FakeWorkspace workspace;
    FakeDesktopAppearance desktop;
};

TEST_F(StyleStudioTest, PreviewTextsPerPillAndTheRawExampleForAnyOtherId)
{
    for (const char* language : {"en", "de"}) {
        // Set before the model is made, so that the model and its sample texts start in the
        // language under test.
        PreferredLanguages::setOverride(QStringList{language});
        const bool german = QString(language) == "de";
        CustomModesStudioViewModel model;
        const QString raw = german ? QString::fromUtf8("hallo nilo wir haben das update eingespielt server laufen "
                                                       "stabil gruß teva")
                                   : "hi nilo we deployed the update servers are running stable thanks teva";
        EXPECT_EQ(model.testInputText(), raw);
        EXPECT_EQ(model.selectedPreviewMode(), "casual_chat");
        struct Case {
            const char* mode;
            QString text;
        };
        // The code preview is the same in both languages. An id without a preview of its own gives
        // back the raw input, and ids are compared with case: "Casual_Chat" falls through although
        // "casual_chat" has a text.
        const Case cases[] = {
            {"casual_chat",
             german ? "Hey Nilo, kurzes Update: Das Update ist eingespielt und die Server laufen stabil. VG Teva"
                    : "Hey Nilo, quick update: the update is deployed and the servers are running stable. Thanks, "
                      "Teva"},
            {"code_technical", "# Update deployed: all services operational\nserver_status: ok\ncommit: latest"},
            {"structured_notes",
             german ? "- **Update-Status:** Erfolgreich eingespielt\n- **Server:** Laufen stabil\n- **Autor:** Teva"
                    : "- **Update status:** Deployed successfully\n- **Servers:** Running stable\n- **Author:** Teva"},
            {"formal_email", raw},
            {"standard", raw},
            {"Casual_Chat", raw},
        };
        for (const Case& c : cases)
            EXPECT_EQ(model.previewText(c.mode), c.text) << c.mode << " " << language;
        // Only the salutation is compared, which is enough to tell this preview from the raw
        // input.
        EXPECT_TRUE(model.previewText("formal_business").startsWith(german ? "Hallo Nilo,\n\n" : "Dear Nilo,\n\n"));
    }
}

TEST_F(StyleStudioTest, TheFrontmostApplicationIsReadAtOnceEveryTwoSecondsAndOnRequest)
{
    CustomModesStudioView view;
    EXPECT_EQ(view.appName().text(), "Ellowmarch");
    EXPECT_EQ(view.presetBadge().text(), "Standard Dictation");

    workspace.setFrontmostApplication(application("com.tinyspeck.slackmacgap", "Slack"));
    // Just short of the poll: 1.9 seconds leave the old name standing, and the next 0.1 completes
    // the two seconds.
    scheduler.advance(1.9);
    EXPECT_EQ(view.appName().text(), "Ellowmarch");
    scheduler.advance(0.1);
    EXPECT_EQ(view.appName().text(), "Slack");
    EXPECT_EQ(view.presetBadge().text(), "Casual Chat");

    workspace.setFrontmostApplication(application("org.mozilla.thunderbird", std::nullopt));
    // No time passes here, so the change can come only from the click. With a bundle identifier
    // but no name, the card shows "Unknown".
    view.refreshButton().click();
    EXPECT_EQ(view.appName().text(), "Unknown");

    // Without a frontmost application the card keeps what it shows.
    workspace.setFrontmostApplication(std::nullopt);
    scheduler.advance(2);
    EXPECT_EQ(view.appName().text(), "Unknown");
}

TEST_F(StyleStudioTest, ThePollEndsWhenTheModelDies)
{
    {
        CustomModesStudioViewModel model;
        scheduler.advance(2);
        // One timer after a poll has run: the poll arms its successor and does not pile up further
        // ones.
        EXPECT_EQ(scheduler.pendingTimers(), 1u);
    }
    scheduler.runAll();
    // Nothing is left, so the cancelled poll did not arm itself again.
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

TEST_F(StyleStudioTest, APillSelectsItsPreview)
{
    CustomModesStudioView view;
    const auto& pills = view.previewPills();
    // Stops the test on a wrong count, because the lines below index up to pill 3.
    ASSERT_EQ(pills.size(), 4u);
    EXPECT_EQ(pills[3]->text(), "Notes (Markdown)");
    // Pill 0 is highlighted without a click, matching the initial selection "casual_chat".
    EXPECT_EQ(pills[0]->look().foreground, ThemeColor::of(EllowmarchTheme::Role::primaryAccent));
    EXPECT_FALSE(view.preview().text().contains("server_status"));

    // A click has to move three things together: the model's selection, the preview text and the
    // highlight, which leaves pill 0.
    pills[2]->click();
    EXPECT_EQ(view.viewModel().selectedPreviewMode(), "code_technical");
    EXPECT_TRUE(view.preview().text().startsWith("# Update deployed"));
    EXPECT_EQ(pills[0]->look().foreground, ThemeColor::of(EllowmarchTheme::Role::textSecondary));
    EXPECT_EQ(pills[2]->look().foreground, ThemeColor::of(EllowmarchTheme::Role::primaryAccent));
    pills[3]->click();
    EXPECT_TRUE(view.preview().text().contains("**Servers:**"));
}

} // namespace
