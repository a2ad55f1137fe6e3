/*
 * Checks the small widgets and helpers that the hub's views are built from: symbols, labels, the
 * switch, buttons, the focus ring and the wrapping row. Expected sizes of text and buttons are
 * computed from font metrics and symbol extents, so they hold for whatever font size the machine
 * yields. The focus test needs a window that really becomes active, while the wrapping row is laid
 * out by hand and never shown.
 */
#include "EllowmarchHub/Kit/KeyboardFocus.h"
#include "EllowmarchHub/Kit/SymbolButton.h"
#include "EllowmarchHub/Kit/SymbolIcon.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Kit/ToggleSwitch.h"
#include "EllowmarchHub/Kit/WrappingRow.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "Platform/Testing/FakeDesktopAppearance.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QRawFont>
#include <QTest>
#include <QVBoxLayout>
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
    // Stops here when the font is missing, so that one message names the cause instead of a
    // failure for a symbol.
    ASSERT_TRUE(SymbolIcon::isFontAvailable()) << SymbolIcon::fontFile << " is missing: scripts/setup installs it";
    // A raw font stands for one physical font without Qt's fallback to others, so a character
    // found in it is really drawn from this font.
    const QRawFont font = QRawFont::fromFont(SymbolIcon::font(13));
    for (const char* name : symbolsInUse) {
        // An ASSERT, because an unknown name gives an empty glyph string and the next line reads
        // its first character.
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
    // The centre pixel lies inside the solid shape, where no smoothed edge mixes the colour with
    // the white ground.
    EXPECT_EQ(image.pixelColor(20, 20), QColor(200, 0, 0));
}

TEST(TextLabel, AWrappingLabelGrowsDownwardsAndStopsAtItsLineLimit)
{
    FakeDesktopAppearance desktop;
    const QFont font = HubFont::system(12);
    const double line = QFontMetricsF(font).height();
    TextLabel label("one two three four five six seven eight nine ten eleven twelve", font,
                    ThemeColor::of(EllowmarchTheme::Role::textPrimary));
    // Without word wrap the label is a single line however long its text, so its height does not
    // depend on the width.
    EXPECT_FALSE(label.hasHeightForWidth());
    EXPECT_EQ(label.sizeHint().height(), std::ceil(line));

    label.setWordWrap(true);
    label.setExtraLineSpacing(3);
    EXPECT_TRUE(label.hasHeightForWidth());
    // The extra spacing goes between lines, not after the last: four lines have three gaps of 3,
    // which makes the 9. Four is a lower bound, since the number of lines at 80 pixels depends on
    // the font.
    const int narrow = label.heightForWidth(80);
    EXPECT_GE(narrow, std::ceil(4 * line + 9));
    // At this width the text fits one line, and a single line gets no extra spacing.
    EXPECT_EQ(label.heightForWidth(2000), std::ceil(line));

    label.setMaximumLineCount(2);
    // The limit cuts the same narrow text to two lines with one gap of 3 between them.
    EXPECT_EQ(label.heightForWidth(80), std::ceil(2 * line + 3));
}

TEST(ToggleSwitch, AClickFlipsItAndTellsTheNewState)
{
    FakeDesktopAppearance desktop;
    ToggleSwitch toggle;
    // The switch is never shown, so no layout gives it a size; the click goes to the middle of the
    // widget and needs a real area to hit.
    toggle.resize(toggle.sizeHint());
    std::vector<bool> told;
    QObject::connect(&toggle, &ToggleSwitch::toggled, [&](bool on) { told.push_back(on); });
    QTest::mouseClick(&toggle, Qt::LeftButton);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    // The signal carries the state after the flip. A new switch is off, so the first click tells
    // true and the second false.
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
    // With no label there is no gap to add either: the symbol's extent plus the padding of 5 on
    // both sides, in each direction.
    EXPECT_EQ(symbolOnly.sizeHint(), QSize(SymbolIcon::extent(11) + 10, SymbolIcon::extent(11) + 10));

    SymbolButton button("Export", look);
    const QFontMetricsF metrics(look.font);
    // From left to right: padding 5, the symbol, a gap of 4, the text's advance, padding 5. The
    // sum is rounded up so that a fractional advance does not cut the text.
    EXPECT_EQ(button.sizeHint().width(),
              std::ceil(SymbolIcon::extent(11) + 4 + metrics.horizontalAdvance("Export") + 10));
    EXPECT_EQ(button.focusPolicy(), Qt::TabFocus);
}

// Takes the focus by Tab only, as the kit's buttons and the hub's sidebar rows do.
class TabControl : public QWidget {
public:
    TabControl()
    {
        setFocusPolicy(Qt::TabFocus);
        // showsRing() depends on whether a key or a click came last, so the watching has to begin
        // before the first input. The test below makes two controls, so a repeated call must be
        // harmless.
        KeyboardFocus::watch();
    }
};

TEST(KeyboardFocus, ARingShowsOnlyWhileTheUserWorksWithTheKeyboard)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* editor = new QLineEdit;
    auto* control = new TabControl;
    auto* row = new TabControl;
    column->addWidget(editor);
    column->addWidget(control);
    column->addWidget(row);
    window.show();
    window.activateWindow();
    // A widget reports the focus only in an active window, so the focus checks below would mean
    // nothing without this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Handed the focus by the program before the user pressed anything, as a new window does.
    control->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(KeyboardFocus::showsRing(*control));

    // Tab follows the order in which the widgets joined the window: from the editor it goes to the
    // first control, not to the row.
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Tab);
    ASSERT_TRUE(control->hasFocus());
    EXPECT_TRUE(KeyboardFocus::showsRing(*control));

    // A click on another row leaves the focus where it was, without its ring; a key brings it back.
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(control->hasFocus());
    EXPECT_FALSE(KeyboardFocus::showsRing(*control));
    // Any key press will do, not only one that moves the focus: Space leaves it on the control and
    // still brings the ring back.
    QTest::keyClick(control, Qt::Key_Space);
    EXPECT_TRUE(KeyboardFocus::showsRing(*control));

    // After a click, the editor that held the focus goes away and Qt passes it on "by Tab".
    editor->show();
    editor->setFocus();
    QTest::mouseClick(row, Qt::LeftButton);
    // The focus reason alone would suggest the keyboard here; the ring must stay away because the
    // last input was a click.
    editor->hide();
    ASSERT_TRUE(control->hasFocus());
    EXPECT_FALSE(KeyboardFocus::showsRing(*control));
}

} // namespace

TEST(WrappingRow, WidgetsMoveToTheNextLineOnlyWhenTheyWouldGoBelowTheirMinimum)
{
    struct Case {
        std::vector<int> minimums;
        int width;
        // Index of the widget that opens each line: {0, 2} puts the first two on one line and the
        // third on the next.
        std::vector<size_t> starts;
    };
    // Each width sits at or just below a limit, with a spacing of 8. The two fields need 300 + 8 +
    // 160 = 468, so 467 parts them; the second field and the button need 160 + 8 + 120 = 288, so
    // 287 gives three lines. No widgets give no lines.
    const Case cases[] = {
        {{300, 160, 120}, 600, {0}},    // 300 + 8 + 160 + 8 + 120 = 596
        {{300, 160, 120}, 595, {0, 2}}, // the button goes below the fields
        {{300, 160, 120}, 467, {0, 1}}, // then the fields part, the button joins the second
        {{300, 160, 120}, 287, {0, 1, 2}},
        {{300, 160, 120}, 200, {0, 1, 2}}, // a widget wider than the row stands alone
        {{}, 100, {}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(WrappingRow::lineStarts(test.minimums, test.width, 8), test.starts) << test.width;
}

TEST(WrappingRow, FieldsShareTheLineAndAWrappedButtonKeepsToTheTrailingEdge)
{
    QWidget row;
    auto* layout = new WrappingRow(8, &row);
    auto* trigger = new QWidget;
    trigger->setMinimumWidth(300);
    auto* replacement = new QWidget;
    replacement->setMinimumWidth(160);
    auto* button = new SymbolButton("Create Shortcut", SymbolButton::Look{});
    layout->addWidget(trigger, 1);
    layout->addWidget(replacement, 1);
    layout->addWidget(button);
    const int buttonWidth = button->sizeHint().width();

    // Wide enough for both fields at equal widths beside the button.
    const int wide = 2 * 400 + 16 + buttonWidth;
    layout->setGeometry(QRect(0, 0, wide, layout->heightForWidth(wide)));
    EXPECT_EQ(trigger->width(), 400);
    EXPECT_EQ(replacement->width(), 400);
    // QRect::right() is the last pixel inside the rectangle, hence the minus one.
    EXPECT_EQ(button->geometry().right(), wide - 1);
    EXPECT_EQ(button->y(), trigger->y() + (trigger->height() - button->height()) / 2);

    // Narrower, the longer prompt keeps its minimum and the other field takes the rest.
    const int snug = 300 + 170 + 16 + buttonWidth;
    // 470 is left for the fields. Equal halves of 235 would put the first below its minimum of
    // 300, so it stays at 300 and the second gets 170.
    layout->setGeometry(QRect(0, 0, snug, layout->heightForWidth(snug)));
    EXPECT_EQ(trigger->width(), 300);
    EXPECT_EQ(replacement->width(), 170);

    // Too narrow for the button as well: it goes below, at the trailing edge.
    const int narrow = 300 + 160 + 8 + buttonWidth;
    // One line needs 300 + 160 + 16 + the button; the narrow width is 8 short of that, so the
    // button has to move.
    const int oneLine = layout->heightForWidth(wide);
    EXPECT_GT(layout->heightForWidth(narrow), oneLine);
    layout->setGeometry(QRect(0, 0, narrow, layout->heightForWidth(narrow)));
    EXPECT_EQ(trigger->width() + 8 + replacement->width(), narrow);
    EXPECT_GT(button->y(), trigger->geometry().bottom());
    EXPECT_EQ(button->geometry().right(), narrow - 1);
    // The row can shrink until each widget has its own line, so its minimum is that of the widest
    // one and not the sum.
    EXPECT_EQ(layout->minimumSize().width(), 300);
}
