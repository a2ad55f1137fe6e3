/*
 * Covers the HUD's drawing in layers. The level functions are checked as numbers, HUDRow::make is
 * checked as a pure layout of parts, texts and sizes for a state and a copied flag, and HUDView is
 * clicked and rendered to an image. Clicks travel from the view through the model to its callbacks
 * or the clipboard, and the view's row then reflects the model's new state. Language, colour
 * scheme, clipboard and time are all replaced by test doubles or overrides, so the results do not
 * depend on the desktop the tests run on.
 */
#include "Base/PreferredLanguages.h"
#include "FloatingHUD/BreathingIndicator.h"
#include "FloatingHUD/HUDView.h"
#include "FloatingHUD/HUDViewModel.h"
#include "FloatingHUD/WaveformBarsView.h"
#include "Platform/Testing/FakeDesktopAppearance.h"
#include "Platform/Testing/FakePasteboard.h"
#include "Platform/Testing/VirtualScheduler.h"
#include "Support/TextContrast.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

using Kind = HUDRowPart::Kind;
using Role = HUDColor::Role;

// Keeps the order of the parts, so comparing the result checks their left-to-right sequence as
// well as which ones are there.
std::vector<Kind> kinds(const HUDRow& row)
{
    std::vector<Kind> kinds;
    for (const HUDRowPart& part : row.parts)
        kinds.push_back(part.kind);
    return kinds;
}

class HUDViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        scheduler.makeMain();
        // Captions such as those of the quick copy pill depend on the preferred language. The
        // override is global, so TearDown has to remove it or later tests would inherit it.
        PreferredLanguages::setOverride(QStringList{"en-US"});
    }
    // The model's timers outlive it; running them lets their tasks end.
    void TearDown() override
    {
        scheduler.runAll();
        PreferredLanguages::setOverride(std::nullopt);
    }

    // Clicks the centre of a button as the mouse would. A failed ASSERT_TRUE leaves only this
    // helper, not the calling test.
    void click(HUDView& view, Kind button)
    {
        // Part frames are relative to the row, which the view draws centred. At its size hint the
        // row starts within half a point of the view's corner, so a frame's centre can be used as
        // a view position directly.
        view.resize(view.sizeHint());
        const HUDRowPart* part = view.row().find(button);
        ASSERT_TRUE(part);
        QTest::mouseClick(&view, Qt::LeftButton, {}, part->frame.center().toPoint());
    }

    VirtualScheduler scheduler;
    FakePasteboard pasteboard;
    FakeDesktopAppearance desktop;
};

TEST(HUDLevelParts, HaloAndBarsFollowTheLevelWithinTheirLimits)
{
    EXPECT_DOUBLE_EQ(BreathingIndicator::haloDiameter(0), 14);
    EXPECT_DOUBLE_EQ(BreathingIndicator::haloOpacity(0), 0.18);
    EXPECT_DOUBLE_EQ(BreathingIndicator::haloDiameter(0.25f), 20);
    EXPECT_DOUBLE_EQ(BreathingIndicator::haloDiameter(1), 22);
    EXPECT_NEAR(BreathingIndicator::haloOpacity(1), 0.58, 1e-7);
    // A level above 1 is held at the same limit as 1, so the halo does not outgrow its 22 points.
    EXPECT_DOUBLE_EQ(BreathingIndicator::haloDiameter(7), 22);

    EXPECT_EQ(WaveformBarsView::barHeights(0), (WaveformBarsView::Heights{3.5, 3.5, 3.5, 3.5, 3.5}));
    EXPECT_EQ(WaveformBarsView::barHeights(1), (WaveformBarsView::Heights{18, 18, 18, 18, 18}));
    const WaveformBarsView::Heights quiet = WaveformBarsView::barHeights(0.1f);
    // The middle bar's height is level * 38 * 1.6 on top of the 3.5 it has in silence: 6.08 + 3.5
    // = 9.58. The tolerance allows for 0.1f not being exactly 0.1.
    EXPECT_NEAR(quiet[2], 0.1 * 38 * 1.6 + 3.5, 1e-6);
    EXPECT_LT(quiet[0], quiet[1]);
    EXPECT_LT(quiet[1], quiet[2]);
    // 0.24 * 38 * 1.6 + 3.5 = 18.09, which is cut to the limit of 18.
    EXPECT_EQ(WaveformBarsView::barHeight(0.24f, 2), 18) << "the middle bar is full at about 0.24";
    // The two outer bars rise more slowly. Just below the limit 0.75 must still leave room, and
    // 0.77 must already reach 18.
    EXPECT_LT(WaveformBarsView::barHeight(0.75f, 0), 18);
    EXPECT_EQ(WaveformBarsView::barHeight(0.77f, 4), 18) << "the outer bars at about 0.76";
}

TEST_F(HUDViewTest, EachStateDrawsItsRow)
{
    struct Case {
        HUDState state;
        std::vector<Kind> parts;
        double spacing;
        QStringList texts;
    };
    // For quick copy the row shows the captions of the pill and its button, not the dictated text
    // carried by the state.
    const Case cases[] = {
        {HUDState::recording(0.5f), {Kind::breathingIndicator, Kind::waveformBars}, 10, {}},
        {HUDState::handsFree(0.5f), {Kind::breathingIndicator, Kind::waveformBars, Kind::stopButton}, 9, {}},
        {HUDState::processing("Transcribing..."), {Kind::spinner, Kind::text}, 9, {"Transcribing..."}},
        {HUDState::finished("Inserted"), {Kind::symbol, Kind::text}, 8, {"Inserted"}},
        {HUDState::quickCopy("the dictated text"), {Kind::symbol, Kind::text, Kind::copyButton}, 8, {"Copy", "Click"}},
        {HUDState::error("Microphone error"), {Kind::symbol, Kind::text}, 8, {"Microphone error"}},
    };
    for (const Case& test : cases) {
        const HUDRow row = HUDRow::make(test.state, false);
        EXPECT_EQ(kinds(row), test.parts) << test.texts.join(' ').toStdString();
        EXPECT_EQ(row.spacing, test.spacing);
        EXPECT_EQ(row.texts(), test.texts);
        EXPECT_TRUE(row.inCapsule);
    }

    const HUDRow recording = HUDRow::make(HUDState::recording(0), false);
    // The width is 14 for the indicator, 10 spacing, 25 for the bars and 28 around them, 77 in
    // all. The height counts 18, a full bar, plus 16, although the bars are only 3.5 high at level
    // 0.
    EXPECT_EQ(recording.size, QSizeF(14 + 10 + 25 + 28, 18 + 16));
    EXPECT_EQ(recording.parts[0].colour, (HUDColor{Role::recording}));
    EXPECT_EQ(HUDRow::make(HUDState::handsFree(0), false).parts[0].colour, (HUDColor{Role::handsFree}));
    EXPECT_EQ(HUDRow::make(HUDState::handsFree(0), false).parts[2].frame.size(), QSizeF(16, 16));
    EXPECT_EQ(HUDRow::make(HUDState::processing("p"), false).parts[1].colour, (HUDColor{Role::primary, 0.85}));
    const HUDRow finished = HUDRow::make(HUDState::finished("f"), false);
    EXPECT_EQ(finished.parts[0].symbol, HUDSymbol::checkmarkCircle);
    EXPECT_EQ(finished.parts[0].colour, (HUDColor{Role::green}));
    EXPECT_EQ(finished.parts[1].colour, (HUDColor{Role::primary, 0.9}));
    const HUDRow error = HUDRow::make(HUDState::error("e"), false);
    EXPECT_EQ(error.parts[0].symbol, HUDSymbol::exclamationCircle);
    EXPECT_EQ(error.parts[0].colour, (HUDColor{Role::orange}));
}

TEST_F(HUDViewTest, IdleDrawsNothingAndMinimizedOnlyTheDot)
{
    const HUDRow idle = HUDRow::make(HUDState::idle(), false);
    EXPECT_TRUE(idle.parts.empty());
    // A zero size, not just a lack of parts: the capsule's padding must not be added around an
    // empty row.
    EXPECT_EQ(idle.size, QSizeF(0, 0));

    const HUDRow dot = HUDRow::make(HUDState::minimized(), false);
    EXPECT_EQ(kinds(dot), std::vector{Kind::dotButton});
    EXPECT_FALSE(dot.inCapsule);
    // Without a capsule there is no padding, so the row is exactly as large as the dot.
    EXPECT_EQ(dot.size, QSizeF(14, 14));
}

TEST_F(HUDViewTest, QuickCopyPillInBothLanguagesBeforeAndAfterTheClick)
{
    const HUDState pill = HUDState::quickCopy("Hallo Welt");
    EXPECT_EQ(HUDRow::make(pill, false).texts(), (QStringList{"Copy", "Click"}));
    // The second argument is the copied flag. It changes both captions, the symbol and the
    // button's colour, while the state stays the same.
    const HUDRow copied = HUDRow::make(pill, true);
    EXPECT_EQ(copied.texts(), (QStringList{"Copied!", "Done"}));
    EXPECT_EQ(copied.parts[0].symbol, HUDSymbol::checkmarkCircle);
    EXPECT_EQ(copied.parts[2].colour, (HUDColor{Role::green, 0.25}));
    const HUDRow before = HUDRow::make(pill, false);
    EXPECT_EQ(before.parts[0].symbol, HUDSymbol::documents);
    EXPECT_EQ(before.parts[0].colour, (HUDColor{Role::primary, 0.7}));
    EXPECT_EQ(before.parts[2].colour, (HUDColor{Role::primary, 0.12}));

    // make looks the language up on each call, so the same state gives German texts from here on;
    // the first entry of the list decides.
    PreferredLanguages::setOverride(QStringList{"de-DE", "en-US"});
    EXPECT_EQ(HUDRow::make(pill, false).texts(), (QStringList{"Kopieren", "Klick"}));
    EXPECT_EQ(HUDRow::make(pill, true).texts(), (QStringList{"Kopiert!", "Erledigt"}));
}

TEST_F(HUDViewTest, ErrorsKeepTheirFirstLineWhileOtherTextsGrowTaller)
{
    EXPECT_EQ(HUDRow::make(HUDState::error("Error: disk full\nsecond line"), false).texts(),
              QStringList{"Error: disk full"});
    // The carriage return has to go along with the line feed, or it would stay at the end of the
    // text.
    EXPECT_EQ(HUDRow::make(HUDState::error("first\r\nsecond"), false).texts(), QStringList{"first"});

    const double oneLine = HUDRow::make(HUDState::processing("Loading model..."), false).size.height();
    // Heights and widths are only compared with each other, because the exact numbers depend on
    // the font of the machine.
    EXPECT_GT(HUDRow::make(HUDState::processing("Loading\nmodel..."), false).size.height(), oneLine);
    EXPECT_GT(HUDRow::make(HUDState::finished("Inserted\ninto the editor"), false).size.height(), oneLine);
    EXPECT_LT(HUDRow::make(HUDState::finished("Inserted"), false).size.width(),
              HUDRow::make(HUDState::finished("Inserted into the editor"), false).size.width());
}

TEST_F(HUDViewTest, ButtonsRunTheirCallbacksAndDoNothingWithoutOne)
{
    HUDViewModel model;
    HUDView view(model);
    model.setState(HUDState::handsFree(0.2f));
    // No callback is set yet, so this click only has to pass without an effect; the next one, with
    // the callback in place, must count exactly once.
    click(view, Kind::stopButton);

    int stops = 0;
    // Set after the view was made and still run, so the callback must be looked up at the time of
    // the click.
    model.onStopHandsFree = [&] { ++stops; };
    click(view, Kind::stopButton);
    EXPECT_EQ(stops, 1);

    model.setState(HUDState::minimized());
    click(view, Kind::dotButton);
    int expansions = 0;
    model.onExpandFromDot = [&] { ++expansions; };
    click(view, Kind::dotButton);
    EXPECT_EQ(expansions, 1);

    model.triggerQuickCopy("Hallo Welt");
    click(view, Kind::copyButton);
    EXPECT_TRUE(model.quickCopyCopied());
    // The view was not told to update by the test; its row changes because the model's copied flag
    // did.
    EXPECT_EQ(view.row().texts(), (QStringList{"Copied!", "Done"}));
    ASSERT_EQ(pasteboard.items().size(), 1u);
    EXPECT_EQ(pasteboard.items()[0].value(Pasteboard::plainTextType), "Hallo Welt");
    EXPECT_EQ(stops, 1);
}

TEST_F(HUDViewTest, ARowIsDrawnCentredAndItsShapeFollows)
{
    HUDViewModel model;
    HUDView view(model);
    model.setState(HUDState::processing("Transcribing..."));
    EXPECT_EQ(view.sizeHint().height(), static_cast<int>(std::ceil(view.idealSize().height())));
    // The extra 20 by 10 points are split evenly, which puts the row at (10, 5). The size hint is
    // rounded up from the ideal size, and half of that rounding can shift the row by up to 0.5.
    view.resize(view.sizeHint() + QSize(20, 10));
    const QRectF outline = view.shape().boundingRect();
    EXPECT_NEAR(outline.left(), 10, 0.5);
    EXPECT_NEAR(outline.top(), 5, 0.5);
    EXPECT_EQ(outline.size(), view.idealSize());

    model.setState(HUDState::idle());
    // An idle view has no outline at all, so nothing of it would remain when the shape is used to
    // cut out the window.
    EXPECT_TRUE(view.shape().isEmpty());
}

// Drawn opaque, as without a compositor, the light capsule has an edge that stands out from a
// light window beneath it, where a shadow would otherwise do that.
TEST_F(HUDViewTest, AnOpaqueCapsuleHasAnEdgeWhereItsShadowWouldBe)
{
    desktop.setColorScheme(DesktopAppearance::ColorScheme::light);
    HUDViewModel model;
    // The state is set before the view is made, because a view made for its state shows it without
    // a fade; a half-faded capsule would falsify the colours.
    model.setState(HUDState::processing("Transcribing..."));
    HUDView view(model);
    view.resize(view.sizeHint());
    const QImage picture = view.grab().toImage();
    const QRect capsule = view.shape().boundingRect().toRect();
    const QColor fill = TextContrast::background(picture, capsule);
    // The top row of pixels at the middle of the capsule lies on its edge, away from the rounded
    // corners.
    const QColor edge = picture.pixelColor(capsule.center().x(), capsule.top());
    EXPECT_GE(TextContrast::ratio(fill, edge), 1.3) << edge.name().toStdString() << " on " << fill.name().toStdString();
}

} // namespace

namespace {

// The capsule takes the desktop's appearance, also while it is shown, and in both its texts
// stand out from it with at least the 4.5:1 of well readable text.
TEST_F(HUDViewTest, TheCapsuleAndItsTextsFollowTheDesktopsAppearance)
{
    const HUDState states[] = {HUDState::processing("Transcribing..."), HUDState::finished("Inserted"),
                               HUDState::error("Microphone error"), HUDState::quickCopy("Hallo Welt")};
    for (const HUDState& state : states) {
        HUDViewModel model;
        model.setState(state);
        // Made for its state, the view shows it at once, without fading it in.
        HUDView view(model);
        view.resize(view.sizeHint());
        // Part frames count from the row's corner. Adding the outline's corner turns them into
        // positions in the view and so in the grabbed picture.
        const QPointF origin = view.shape().boundingRect().topLeft();
        struct Reading {
            QColor capsule;
            std::vector<double> contrasts;
        };
        const auto read = [&](DesktopAppearance::ColorScheme scheme) {
            // The scheme changes on a view that already exists, and the grab follows at once,
            // which is what tests a switch while the capsule is shown.
            desktop.setColorScheme(scheme);
            const QImage picture = view.grab().toImage();
            Reading reading{TextContrast::background(picture, view.shape().boundingRect().toRect()), {}};
            for (const HUDRowPart& part : view.row().parts) {
                // The copy button carries a label of its own and is measured like a text; symbols
                // and the spinner are left out.
                if (part.kind == Kind::text || part.kind == Kind::copyButton)
                    reading.contrasts.push_back(
                        TextContrast::rendered(picture, part.frame.translated(origin).toAlignedRect()));
            }
            return reading;
        };
        const Reading light = read(DesktopAppearance::ColorScheme::light);
        const Reading dark = read(DesktopAppearance::ColorScheme::dark);
        SCOPED_TRACE(view.row().texts().join(' ').toStdString());
        EXPECT_GT(TextContrast::luminance(light.capsule), 0.5);
        EXPECT_LT(TextContrast::luminance(dark.capsule), 0.05);
        // An empty list would let the loop below pass without checking anything. Both readings
        // walk the same row, so index i means the same part in light and dark.
        ASSERT_FALSE(dark.contrasts.empty());
        for (size_t i = 0; i < dark.contrasts.size(); ++i) {
            EXPECT_GE(light.contrasts[i], 4.5) << i;
            EXPECT_GE(dark.contrasts[i], 4.5) << i;
        }
    }
}

} // namespace
