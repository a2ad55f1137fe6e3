#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/SymbolIcon.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Kit/ToggleSwitch.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "Platform/Testing/FakeDesktopAppearance.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Every symbol the program's windows name.
const char* const symbolsInUse[] = {
    "accessibility",
    "app.fill",
    "arrow.clockwise",
    "arrow.counterclockwise",
    "arrow.down.circle",
    "arrow.down.doc",
    "arrow.right",
    "arrow.triangle.2.circlepath",
    "arrow.triangle.2.circlepath.circle",
    "arrow.up.right",
    "captions.bubble",
    "character.book.closed",
    "checkmark",
    "checkmark.circle.fill",
    "chevron.left",
    "chevron.left.forwardslash.chevron.right",
    "circle",
    "clock.arrow.circlepath",
    "cpu",
    "doc.on.clipboard",
    "doc.on.doc",
    "doc.text.magnifyingglass",
    "exclamationmark.circle.fill",
    "exclamationmark.triangle.fill",
    "folder",
    "gearshape",
    "globe",
    "hand.raised.slash",
    "hand.tap",
    "keyboard",
    "lock.shield",
    "macwindow",
    "magnifyingglass",
    "message.fill",
    "mic.fill",
    "music.note",
    "note.text",
    "plus.circle",
    "shield.lefthalf.filled",
    "shield.slash",
    "slash.circle",
    "sparkles",
    "square.and.arrow.up",
    "stethoscope",
    "stop.fill",
    "text.bubble",
    "trash",
    "wand.and.stars",
    "waveform",
    "waveform.badge.plus",
    "waveform.path",
    "xmark",
    "xmark.circle.fill",
};

TEST(SymbolIcon, EverySymbolInUseIsAGlyphOfTheInstalledFont)
{
    ASSERT_TRUE(SymbolIcon::isFontAvailable()) << SymbolIcon::fontFile << " is missing: scripts/setup installs it";
    const QRawFont font = QRawFont::fromFont(SymbolIcon::font(13));
    for (const char* name : symbolsInUse) {
        ASSERT_TRUE(SymbolIcon::contains(name)) << name;
        EXPECT_TRUE(font.supportsCharacter(SymbolIcon::glyph(name).at(0))) << name;
    }
    EXPECT_FALSE(SymbolIcon::contains("no.such.symbol"));
    EXPECT_TRUE(SymbolIcon::glyph("no.such.symbol").isEmpty());
}

TEST(SymbolIcon, ASymbolIsDrawnInTheColourItIsGiven)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    SymbolIcon::paint(painter, "stop.fill", image.rect(), 24, QColor(200, 0, 0));
    painter.end();
    EXPECT_EQ(image.pixelColor(20, 20), QColor(200, 0, 0));
}

TEST(TextLabel, AWrappingLabelGrowsDownwardsAndStopsAtItsLineLimit)
{
    FakeDesktopAppearance desktop;
    const QFont font = HubFont::system(12);
    const double line = QFontMetricsF(font).height();
    TextLabel label("one two three four five six seven eight nine ten eleven twelve", font,
                    ThemeColor::of(EllowmarchTheme::Role::textPrimary));
    EXPECT_FALSE(label.hasHeightForWidth());
    EXPECT_EQ(label.sizeHint().height(), std::ceil(line));

    label.setWordWrap(true);
    label.setExtraLineSpacing(3);
    EXPECT_TRUE(label.hasHeightForWidth());
    const int narrow = label.heightForWidth(80);
    EXPECT_GE(narrow, std::ceil(4 * line + 9));
    EXPECT_EQ(label.heightForWidth(2000), std::ceil(line));

    label.setMaximumLineCount(2);
    EXPECT_EQ(label.heightForWidth(80), std::ceil(2 * line + 3));
}

TEST(ToggleSwitch, AClickFlipsItAndTellsTheNewState)
{
    FakeDesktopAppearance desktop;
    ToggleSwitch toggle;
    toggle.resize(toggle.sizeHint());
    std::vector<bool> told;
    QObject::connect(&toggle, &ToggleSwitch::toggled, [&](bool on) { told.push_back(on); });
    QTest::mouseClick(&toggle, Qt::LeftButton);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

TEST(SymbolButton, TheLabelIsTheButtonAndAClickDoesNotTakeTheFocus)
{
    FakeDesktopAppearance desktop;
    SymbolButton::Look look;
    look.symbol = "trash";
    look.symbolSize = 11;
    look.font = HubFont::system(11, QFont::Medium);
    look.horizontalPadding = 5;
    look.verticalPadding = 5;
    SymbolButton symbolOnly({}, look);
    EXPECT_EQ(symbolOnly.sizeHint(), QSize(SymbolIcon::extent(11) + 10, SymbolIcon::extent(11) + 10));

    SymbolButton button("Export", look);
    const QFontMetricsF metrics(look.font);
    EXPECT_EQ(button.sizeHint().width(),
              std::ceil(SymbolIcon::extent(11) + 4 + metrics.horizontalAdvance("Export") + 10));
    EXPECT_EQ(button.focusPolicy(), Qt::TabFocus);
}

} // namespace
