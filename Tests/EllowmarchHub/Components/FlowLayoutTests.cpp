/*
 * Covers the wrapping layout at two levels: the static arrange function, with exact positions for
 * given sizes, and a real layout with widgets, whose size hint, height for width and child
 * geometry follow the same rule. A child moves to the next row when its right edge would pass the
 * width, and that row starts below the tallest child of the row before, plus the spacing.
 */
#include "EllowmarchHub/Components/FlowLayout.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct FlowCase {
    const char* name;
    std::vector<QSizeF> sizes;
    double width;
    std::vector<QPointF> positions;
    double height;
};

TEST(FlowLayout, ChildrenWrapOnlyWhenTheyWouldPassTheRightEdge)
{
    // clang-format off
    const FlowCase cases[] = {
        {"no children", {}, 300, {}, 0},
        {"three fit exactly in 316", {{100, 20}, {100, 20}, {100, 20}}, 316, {{0, 0}, {108, 0}, {216, 0}}, 20},
        {"the third wraps in 300", {{100, 20}, {100, 20}, {100, 20}}, 300, {{0, 0}, {108, 0}, {0, 28}}, 48},
        {"width 0: each alone, the first a spacing down", {{10, 5}, {10, 5}}, 0, {{0, 8}, {0, 21}}, 26},
        {"a first child wider than the width", {{400, 20}, {50, 10}}, 300, {{0, 8}, {0, 36}}, 46},
        {"a wide child in the middle", {{50, 10}, {400, 20}, {50, 10}}, 300, {{0, 0}, {0, 18}, {0, 46}}, 56},
        {"rows as tall as their tallest", {{100, 10}, {100, 30}, {100, 20}, {100, 5}}, 220,
            {{0, 0}, {108, 0}, {0, 38}, {108, 38}}, 58},
    };
    // clang-format on
    for (const FlowCase& entry : cases) {
        // With width 300 the third child of 100 would span 216 to 316, so it goes to x 0, y 20 + 8
        // = 28, and the height is 28 + 20 = 48. The rule holds for the first child too: one wider
        // than the width leaves an empty row of height 0 behind and starts at y 8.
        const FlowLayout::Arrangement arrangement = FlowLayout::arrange(entry.sizes, 0, 0, entry.width, 8);
        EXPECT_EQ(arrangement.positions, entry.positions) << entry.name;
        EXPECT_DOUBLE_EQ(arrangement.height, entry.height) << entry.name;
    }
}

TEST(FlowLayout, WithoutAWidthTheRowsWrapAt500)
{
    QWidget parent;
    auto* layout = new FlowLayout(8, &parent);
    for (int i = 0; i < 6; ++i) {
        auto* child = new QWidget(&parent);
        child->setFixedSize(100, 20);
        layout->addWidget(child);
    }
    // Four children end at 3 * 108 + 100 = 424 and a fifth would end at 532, so there are two
    // rows: 20 + 8 + 20 = 48.
    EXPECT_EQ(layout->sizeHint(), QSize(500, 48));
    EXPECT_TRUE(layout->hasHeightForWidth());
    EXPECT_EQ(layout->heightForWidth(316), 48);
    // One pixel less than three children need leaves two in a row: 3 * 20 + 2 * 8 = 76.
    EXPECT_EQ(layout->heightForWidth(315), 76);

    FlowLayout empty(8);
    EXPECT_EQ(empty.sizeHint(), QSize(500, 0));
}

TEST(FlowLayout, ChildrenArePlacedWithinTheLayoutsBoundsAtTheirIdealSize)
{
    QWidget parent;
    auto* layout = new FlowLayout(8, &parent);
    std::vector<QWidget*> chips;
    for (int width : {120, 90, 200, 60}) {
        auto* chip = new QWidget;
        chip->setFixedSize(width, 24);
        layout->addWidget(chip);
        chips.push_back(chip);
    }
    // The bounds end at x 310. The third chip would run from 236 to 436, so it wraps to y 20 + 24
    // + 8 = 52.
    layout->setGeometry(QRect(10, 20, 300, 200));
    EXPECT_EQ(chips[0]->geometry(), QRect(10, 20, 120, 24));
    EXPECT_EQ(chips[1]->geometry(), QRect(138, 20, 90, 24));
    EXPECT_EQ(chips[2]->geometry(), QRect(10, 52, 200, 24));
    EXPECT_EQ(chips[3]->geometry(), QRect(218, 52, 60, 24));
    EXPECT_EQ(layout->heightForWidth(300), 56);
}

} // namespace
