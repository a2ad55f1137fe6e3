/*
 * Checks HUDPlacement as plain arithmetic, without showing a window: a table pairs a screen, a
 * panel size and an optional saved position with the rectangle expected, and a second test covers
 * the rounding of the panel's size.
 */
#include "FloatingHUD/HUDPlacement.h"

#include <gtest/gtest.h>

namespace {

// 1280 × 800 with a 32-point bar at the top; a second screen to its right with a dock.
const HUDScreen laptop{QRect(0, 0, 1280, 800), QRect(0, 32, 1280, 768)};
const HUDScreen external{QRect(1280, 0, 1920, 1080), QRect(1280, 0, 1920, 1000)};

struct Case {
    const char* name;
    HUDScreen screen;
    QSize size;
    std::optional<QPointF> saved;
    QRect expected;
};

TEST(HUDPlacement, FrameFromScreenSizeAndSavedPosition)
{
    const QSize capsule(77, 34);
    // Without a usable saved point, x is centred and y is measured up from the bottom of the
    // visible area: (1280 - 77) / 2 = 601.5 gives 602, and 800 - 55 - 34 gives 711. A usable point
    // is held 10 inside that area, so (1280, 800) becomes 1280 - 10 - 77 = 1193 and 800 - 10 - 34
    // = 756. For the 1400 wide panel the right bound gives 1280 - 10 - 1400 = -130.
    const Case cases[] = {
        {"no saved position: centred, 55 above the bottom", laptop, capsule, std::nullopt, {602, 711, 77, 34}},
        {"above the dock of the other screen", external, capsule, std::nullopt, {2202, 911, 77, 34}},
        {"saved inside the visible area", laptop, capsule, QPointF(300, 400), {300, 400, 77, 34}},
        {"fractions round to whole points", laptop, capsule, QPointF(300.4, 400.6), {300, 401, 77, 34}},
        {"saved in the top bar: 10 inside", laptop, capsule, QPointF(0, 0), {10, 42, 77, 34}},
        {"saved on the far corner, edges count", laptop, capsule, QPointF(1280, 800), {1193, 756, 77, 34}},
        {"saved just off the screen", laptop, capsule, QPointF(1280.5, 400), {602, 711, 77, 34}},
        {"saved on another screen", laptop, capsule, QPointF(1500, 300), {602, 711, 77, 34}},
        {"kept on the other screen", external, capsule, QPointF(1500, 300), {1500, 300, 77, 34}},
        {"too big: right and top bounds win", laptop, QSize(1400, 900), QPointF(100, 100), {-130, 42, 1400, 900}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(HUDPlacement::frame(test.screen, test.size, test.saved), test.expected) << test.name;
}

TEST(HUDPlacement, PanelSizeRoundsUpAndKeepsItsMinimum)
{
    EXPECT_EQ(HUDPlacement::panelSize({0, 0}), QSize(50, 34));
    // Rounding goes up, not to the nearest, so that the panel is not smaller than its content:
    // 76.2 becomes 77.
    EXPECT_EQ(HUDPlacement::panelSize({76.2, 33.1}), QSize(77, 34));
    EXPECT_EQ(HUDPlacement::panelSize({120, 40.5}), QSize(120, 41));
}

} // namespace
