/*
 * The controller is driven through states, audio levels, drags and saved positions, with a fake
 * panel recording frames and fades. State changes show or hide the panel directly, while changes
 * made on the view model arrive on a later pass of the virtual scheduler. The tests therefore
 * choose between runUntilIdle() for pending passes, advance() for a stretch of time and runAll()
 * to let fades finish. Position keys live in the fixture's own defaults, installed as the standard
 * ones before the controller is made.
 */
#include "Base/UserDefaults.h"
#include "FloatingHUD/HUDController.h"
#include "FloatingHUD/Testing/FakeHUDPanel.h"
#include "Platform/Testing/FakePasteboard.h"
#include "Platform/Testing/VirtualScheduler.h"
#include "SystemIntegration/SettingsKeys.h"

#include <gtest/gtest.h>

namespace {

// The default place of a recording capsule at level 0 (77 × 34) on the fake's screen.
const QRect recordingAtDefault(602, 711, 77, 34);

// Builds a controller around a fake panel and keeps a view of both.
class HUDControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        scheduler.makeMain();
        UserDefaults::setStandard(&defaults);
        // The controller supplies the view model and takes ownership of the panel; the fixture
        // keeps only a plain pointer for inspection.
        controller = std::make_unique<HUDController>([this](HUDViewModel& model) {
            auto made = std::make_unique<FakeHUDPanel>(model);
            panel = made.get();
            return made;
        });
        // Runs whatever the construction scheduled, so that later counts of fades and frames cover
        // only the test's own steps.
        scheduler.runAll();
    }
    void TearDown() override
    {
        // The controller goes first, while the standard defaults it was built with are still
        // installed.
        controller.reset();
        UserDefaults::setStandard(nullptr);
    }

    // A position exists only when both keys hold numbers; one alone counts as none.
    std::optional<QPointF> saved() const
    {
        const auto x = defaults.doubleValue(SettingsKeys::hudPositionX);
        const auto y = defaults.doubleValue(SettingsKeys::hudPositionY);
        return x && y ? std::optional(QPointF(*x, *y)) : std::nullopt;
    }

    VirtualScheduler scheduler;
    UserDefaults defaults;
    FakePasteboard pasteboard;
    // Dangles once the controller is reset, so it must not be used after that.
    FakeHUDPanel* panel = nullptr;
    std::unique_ptr<HUDController> controller;
};

TEST_F(HUDControllerTest, StartsHiddenAndShowsWithAFadeInAtTheDefaultPlace)
{
    EXPECT_FALSE(panel->isOnScreen());
    EXPECT_EQ(panel->alpha(), 0);

    controller->updateState(HUDState::recording(0));
    EXPECT_TRUE(panel->isOnScreen());
    // The frame is already right when the fade begins: 77 wide on a 1280 screen gives (1280 - 77)
    // / 2 = 601.5, rounded to 602.
    EXPECT_EQ(panel->frame(), recordingAtDefault);
    scheduler.advance(HUDController::fadeInSeconds);
    EXPECT_EQ(panel->alpha(), 1);
    EXPECT_EQ(controller->viewModel().state(), HUDState::recording(0));
}

TEST_F(HUDControllerTest, IdleFadesOutOnceAndTakesThePanelOff)
{
    controller->updateState(HUDState::processing("Transcribing..."));
    scheduler.runAll();
    // Taken after the fade-in, so the difference below counts fade-outs alone.
    const int fades = panel->fadesStarted;

    controller->updateState(HUDState::idle());
    controller->hide();
    // Delivers the view model's own idle notice without letting the fade's time pass.
    scheduler.runUntilIdle();
    EXPECT_EQ(panel->fadesStarted, fades + 1) << "the second hide and the subscription's hide do nothing";
    EXPECT_TRUE(panel->isOnScreen());
    scheduler.advance(HUDController::fadeOutSeconds);
    EXPECT_FALSE(panel->isOnScreen());
    EXPECT_EQ(panel->alpha(), 0);
}

TEST_F(HUDControllerTest, AShowDuringTheFadeOutWins)
{
    controller->updateState(HUDState::recording(0));
    scheduler.runAll();
    controller->updateState(HUDState::idle());
    // Part of the way into the fade-out, so its end is still to come when the new state arrives.
    // That end must not take the panel off again.
    scheduler.advance(0.1);
    controller->updateState(HUDState::processing("Processing..."));
    scheduler.runAll();
    EXPECT_TRUE(panel->isOnScreen());
    EXPECT_EQ(panel->alpha(), 1);

    // And a fade-out after that runs to its end again.
    controller->updateState(HUDState::idle());
    scheduler.runAll();
    EXPECT_FALSE(panel->isOnScreen());
}

TEST_F(HUDControllerTest, AnIdleDeliveredAfterANewerStateDoesNotHideIt)
{
    controller->updateState(HUDState::processing("Processing..."));
    scheduler.runAll();
    // The pill's dismissal and a new recording within one pass of the event loop.
    controller->viewModel().setState(HUDState::idle());
    // The idle notice is still waiting when recording starts, and arrives afterwards. Hiding on
    // the notice alone would remove the panel of the new recording.
    controller->updateState(HUDState::recording(0));
    scheduler.runAll();
    EXPECT_TRUE(panel->isOnScreen());
    EXPECT_EQ(panel->alpha(), 1);
}

TEST_F(HUDControllerTest, LevelsReplaceThePanelOnALaterPassAndGrowIt)
{
    controller->updateState(HUDState::recording(0));
    scheduler.runAll();
    const int frames = panel->framesSet;
    controller->viewModel().updateAudioLevel(1);
    EXPECT_EQ(panel->framesSet, frames) << "never inside the write";
    scheduler.runUntilIdle();
    // The level write only asks for a new placement; the next pass carries it out once.
    EXPECT_EQ(panel->framesSet, frames + 1);

    for (int i = 0; i < 10; ++i)
        controller->viewModel().updateAudioLevel(1);
    scheduler.runUntilIdle();
    EXPECT_EQ(panel->frame().size(), QSize(85, 38)) << "the halo is 22 points at full level";
    // The panel grows upwards: the height goes from 34 to 38 and the top from 711 to 707, while
    // the lower edge stays.
    EXPECT_EQ(panel->frame().bottom(), recordingAtDefault.bottom());
}

TEST_F(HUDControllerTest, OnlyTheUsersDragsAreSavedAndKeptInsideTheVisibleArea)
{
    controller->updateState(HUDState::recording(0));
    controller->viewModel().updateAudioLevel(0.1f);
    scheduler.runAll();
    EXPECT_FALSE(saved()) << "the controller's own placements are not saved";

    panel->dragTo({300, 400});
    EXPECT_EQ(saved(), QPointF(300, 400));
    // A level change places the panel again, this time from the saved point instead of the
    // default.
    controller->viewModel().updateAudioLevel(0.2f);
    scheduler.runUntilIdle();
    EXPECT_EQ(panel->frame().topLeft(), QPoint(300, 400));

    panel->dragTo({100, 5});
    controller->viewModel().updateAudioLevel(0.3f);
    scheduler.runUntilIdle();
    // The visible area starts at 32, so the margin of 10 makes 42 the smallest top. The limit
    // applies to the placement only, not to the stored 5.
    EXPECT_EQ(panel->frame().topLeft(), QPoint(100, 42)) << "10 below the top bar";
    EXPECT_EQ(saved(), QPointF(100, 5)) << "the saved value itself stays";
}

TEST_F(HUDControllerTest, SavedPositionsThatDoNotCountGiveTheDefaultAndStay)
{
    // Only the horizontal key is set, which is not yet a position.
    defaults.setDouble(SettingsKeys::hudPositionX, 300);
    controller->updateState(HUDState::recording(0));
    EXPECT_EQ(panel->frame(), recordingAtDefault) << "only one key";

    defaults.setString(SettingsKeys::hudPositionY, "400");
    controller->updatePosition();
    EXPECT_EQ(panel->frame(), recordingAtDefault) << "a key that is no number";

    defaults.setDouble(SettingsKeys::hudPositionY, 400);
    // The point (300, 400) lies left of this screen, so the default applies there: 1280 + (1920 -
    // 77) / 2 gives 2202, and 1080 - 55 - 34 gives 991.
    panel->screen = {QRect(1280, 0, 1920, 1080), QRect(1280, 0, 1920, 1080)};
    controller->updatePosition();
    EXPECT_EQ(panel->frame().topLeft(), QPoint(2202, 991)) << "saved on the other screen";
    panel->screen = {QRect(0, 0, 1280, 800), QRect(0, 32, 1280, 768)};
    controller->updatePosition();
    // The saved point was kept while it did not apply, so it counts again as soon as its screen is
    // back.
    EXPECT_EQ(panel->frame().topLeft(), QPoint(300, 400));
}

TEST_F(HUDControllerTest, ResetPositionWhileHiddenMovesTheInvisiblePanel)
{
    defaults.setDouble(SettingsKeys::hudPositionX, 300);
    defaults.setDouble(SettingsKeys::hudPositionY, 400);
    controller->resetPosition();
    EXPECT_FALSE(saved());
    EXPECT_FALSE(panel->isOnScreen());
    // Centred by the same rule: (1280 - 50) / 2 = 615, and 800 - 55 - 34 = 711.
    EXPECT_EQ(panel->frame(), QRect(615, 711, 50, 34)) << "an idle panel draws nothing: minimum size";
}

TEST_F(HUDControllerTest, QuickCopyShowsThePillFollowsItsWidthAndLeavesAfterEightSeconds)
{
    controller->showQuickCopy("Hallo");
    EXPECT_TRUE(panel->isOnScreen());
    EXPECT_EQ(controller->viewModel().state(), HUDState::quickCopy("Hallo"));
    scheduler.runUntilIdle();
    // Read after the pass that fits the panel to the pill, as the reference for the copied look.
    const int width = panel->frame().width();

    controller->viewModel().copyQuickCopyText("Hallo");
    scheduler.runUntilIdle();
    EXPECT_NE(panel->frame().width(), width) << "the copied look has other words";
    scheduler.advance(HUDViewModel::copiedMarkSeconds);
    // The wording goes back when the mark expires, and the width with it.
    EXPECT_EQ(panel->frame().width(), width);

    scheduler.advance(HUDViewModel::quickCopyDismissSeconds);
    // Lets the fade-out that follows the dismissal run to its end.
    scheduler.runAll();
    EXPECT_EQ(controller->viewModel().state(), HUDState::idle());
    EXPECT_FALSE(panel->isOnScreen());
}

TEST_F(HUDControllerTest, NothingHappensAfterTheControllerIsGone)
{
    controller->updateState(HUDState::recording(0));
    // Leaves a fade-out and undelivered notices behind when the controller is destroyed. None of
    // them may reach it, and no timer may remain.
    controller->updateState(HUDState::idle());
    controller.reset();
    scheduler.runAll();
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

} // namespace
