/*
 * Drives the HUD's view model without any view: states and audio levels go in, and the tests read
 * back the state, the smoothed level, the copied mark, the clipboard and the number of
 * stateChanged signals. Timed behaviour runs on a virtual scheduler, so seconds pass only when a
 * test advances it. The pasteboard is a fake too, which keeps the real clipboard out of the tests.
 */
#include "FloatingHUD/HUDViewModel.h"
#include "Platform/Testing/FakePasteboard.h"
#include "Platform/Testing/VirtualScheduler.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class HUDViewModelTest : public testing::Test {
protected:
    void SetUp() override { scheduler.makeMain(); }

    QString clipboardText() const
    {
        const auto items = pasteboard.items();
        // Text is returned only for exactly one item, so an empty clipboard or one with several
        // items reads as an empty string and fails the comparison.
        return items.size() == 1 ? QString::fromUtf8(items[0].value(Pasteboard::plainTextType)) : QString();
    }

    VirtualScheduler scheduler;
    FakePasteboard pasteboard;
    // Declared last and so destroyed first, while the scheduler and the pasteboard still exist.
    HUDViewModel model;
};

TEST(HUDState, EqualWhenSameCaseAndPayload)
{
    EXPECT_EQ(HUDState::recording(0.5f), HUDState::recording(0.5f));
    EXPECT_NE(HUDState::recording(0.5f), HUDState::recording(0.25f));
    EXPECT_NE(HUDState::recording(0.5f), HUDState::handsFree(0.5f));
    EXPECT_EQ(HUDState::processing("a"), HUDState::processing("a"));
    EXPECT_NE(HUDState::processing("a"), HUDState::finished("a"));
    EXPECT_NE(HUDState::quickCopy("a"), HUDState::quickCopy("b"));
    EXPECT_NE(HUDState::error("a"), HUDState::finished("a"));
    EXPECT_EQ(HUDState::idle(), HUDState::idle());
    EXPECT_NE(HUDState::idle(), HUDState::minimized());
    EXPECT_EQ(HUDState::minimized(), HUDState::minimized());
    EXPECT_NE(HUDState::processing(""), HUDState::idle());
}

TEST_F(HUDViewModelTest, LevelsAreSmoothedInFloatsAndWrittenIntoTheRecordingState)
{
    model.setState(HUDState::recording(0));
    QSignalSpy states(&model, &HUDViewModel::stateChanged);
    // Each step keeps 0.65 of the old value and adds 0.35 of the new level: 0.35, then 0.35 * 0.65
    // + 0.35 = 0.5775, then 0.5775 * 0.65 + 0.35 = 0.725375.
    const float expected[] = {0.35f, 0.5775f, 0.72537500f};
    for (const float level : expected) {
        model.updateAudioLevel(1.0f);
        EXPECT_FLOAT_EQ(model.smoothedAudioLevel(), level);
        EXPECT_EQ(model.state(), HUDState::recording(model.smoothedAudioLevel()));
    }
    EXPECT_EQ(states.count(), 3);

    // A new hands-free take blends with what the last one left.
    model.setState(HUDState::handsFree(0));
    model.updateAudioLevel(0);
    EXPECT_FLOAT_EQ(model.smoothedAudioLevel(), 0.72537500f * 0.65f);
    EXPECT_EQ(model.state(), HUDState::handsFree(model.smoothedAudioLevel()));
}

TEST_F(HUDViewModelTest, LevelsOutsideARecordingChangeOnlyTheSmoothedLevel)
{
    const HUDState others[] = {HUDState::processing("p"), HUDState::finished("f"), HUDState::quickCopy("q"),
                               HUDState::error("e"),      HUDState::idle(),        HUDState::minimized()};
    for (const HUDState& state : others) {
        model.setState(state);
        // The level carries over from one pass to the next (0.35, 0.5775 and so on) and stays
        // below 1, so an update with 1.0 still raises it in the last pass.
        const float before = model.smoothedAudioLevel();
        // Created after setState, so that the signal of that write is not counted.
        QSignalSpy states(&model, &HUDViewModel::stateChanged);
        model.updateAudioLevel(1.0f);
        EXPECT_GT(model.smoothedAudioLevel(), before);
        EXPECT_EQ(model.state(), state);
        EXPECT_EQ(states.count(), 0);
    }
}

TEST_F(HUDViewModelTest, EveryWriteIsAnnouncedEvenWhenEqual)
{
    QSignalSpy states(&model, &HUDViewModel::stateChanged);
    model.setState(HUDState::idle());
    // The second write has the same value as the first; a model that compared before emitting
    // would give a count of 1.
    model.setState(HUDState::idle());
    EXPECT_EQ(states.count(), 2);
}

TEST_F(HUDViewModelTest, QuickCopyPillGoesAwayEightSecondsAfterTheLastTrigger)
{
    model.triggerQuickCopy("first");
    EXPECT_EQ(model.state(), HUDState::quickCopy("first"));
    scheduler.advance(5);
    model.triggerQuickCopy("second");
    // This is 12.9 s after the first trigger, whose own 8 s ended in between, but only 7.9 s after
    // the second. The first timer must therefore not take down the newer pill.
    scheduler.advance(7.9);
    EXPECT_EQ(model.state(), HUDState::quickCopy("second"));
    scheduler.advance(0.1);
    EXPECT_EQ(model.state(), HUDState::idle());
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

TEST_F(HUDViewModelTest, DismissalLeavesANewerStateAlone)
{
    model.triggerQuickCopy("text");
    scheduler.advance(3);
    model.setState(HUDState::recording(0));
    // 9 s after the trigger, so the 8 s dismissal has come due while a recording is shown.
    scheduler.advance(6);
    EXPECT_EQ(model.state(), HUDState::recording(0));
}

TEST_F(HUDViewModelTest, CopyButtonPutsTheTextOnTheClipboardAndShowsCopiedForAMoment)
{
    model.triggerQuickCopy("Hallo Welt");
    model.copyQuickCopyText("Hallo Welt");
    EXPECT_TRUE(model.quickCopyCopied());
    EXPECT_EQ(clipboardText(), "Hallo Welt");

    // A second click a second later: the first click's reset still ends the mark at 1.2 s.
    scheduler.advance(1);
    model.copyQuickCopyText("Hallo Welt");
    // Copying again replaces the item on the clipboard and does not add a second one.
    EXPECT_EQ(pasteboard.items().size(), 1u);
    scheduler.advance(0.2);
    EXPECT_FALSE(model.quickCopyCopied());
    model.copyQuickCopyText("Hallo Welt");

    // The pill starts again without the mark and is still dismissed 8 s after its trigger.
    model.triggerQuickCopy("next");
    EXPECT_FALSE(model.quickCopyCopied());
    model.copyQuickCopyText("next");
    EXPECT_EQ(model.state(), HUDState::quickCopy("next"));
    scheduler.advance(8);
    EXPECT_EQ(model.state(), HUDState::idle());
    EXPECT_FALSE(model.quickCopyCopied());
}

TEST_F(HUDViewModelTest, TimersDoNothingOnceTheModelIsGone)
{
    auto gone = std::make_unique<HUDViewModel>();
    gone->triggerQuickCopy("text");
    gone->copyQuickCopyText("text");
    gone.reset();
    // The dismissal and the copied-mark reset are still pending here and come due after their
    // model was deleted, so they must not reach into it. That no timer is left shows that none
    // starts another.
    scheduler.runAll();
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

} // namespace
