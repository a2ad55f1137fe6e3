/*
 * Checks the hub's small building blocks by comparing size hints, laid-out geometry and grabbed
 * pixels with values worked out in the test from the same fonts and theme. The fixture supplies
 * the desktop appearance, which the keycap test switches between light and dark while the widget
 * lives. The last test needs no widget and looks up style names in two languages through the
 * language override.
 */
#include "Base/PreferredLanguages.h"
#include "EllowmarchHub/Components/EllowmarchLogoView.h"
#include "EllowmarchHub/Components/FileTranscriberInfoCard.h"
#include "EllowmarchHub/Components/KeycapBadge.h"
#include "EllowmarchHub/Components/LuxuryPrimaryButton.h"
#include "EllowmarchHub/Components/StylePresetNames.h"
#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "Platform/Testing/FakeDesktopAppearance.h"
#include "Support/QStringPrinting.h"

#include <QFontMetricsF>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

class ComponentsTest : public testing::Test {
protected:
    // The override is static and would outlast the test, so it is cleared even after tests that do
    // not set it.
    void TearDown() override { PreferredLanguages::setOverride(std::nullopt); }

    FakeDesktopAppearance desktop;
};

TEST_F(ComponentsTest, AKeycapsPaddingsGrowWithItsSize)
{
    // Two sizes show that the paddings scale: 0.7 of the size on the left and right, 0.35 above
    // and below, so 14 and 7 at size 20.
    for (double size : {13.0, 20.0}) {
        const KeycapBadge cap(QString::fromUtf8("⌥"), size);
        const QFontMetricsF metrics(HubFont::system(size, QFont::DemiBold, HubFont::Design::rounded));
        const QSizeF expected(metrics.horizontalAdvance(QString::fromUtf8("⌥")) + 2 * 0.7 * size,
                              metrics.height() + 2 * 0.35 * size);
        EXPECT_DOUBLE_EQ(cap.idealSize().width(), expected.width()) << size;
        EXPECT_DOUBLE_EQ(cap.idealSize().height(), expected.height()) << size;
        // A size hint is in whole pixels, so fractions are rounded up; rounding down would leave
        // too little room.
        EXPECT_EQ(cap.sizeHint(), QSize(std::ceil(expected.width()), std::ceil(expected.height()))) << size;
    }
}

TEST_F(ComponentsTest, AHighlightedKeycapIsTheAccentInBothAppearances)
{
    KeycapBadge cap("fn", 13, true);
    cap.resize(cap.sizeHint());
    for (auto scheme : {DesktopAppearance::ColorScheme::light, DesktopAppearance::ColorScheme::dark}) {
        // The same cap is kept across the switch, and the expected accent is read anew after it.
        desktop.setColorScheme(scheme);
        // Near the left edge, halfway down: the face, clear of the text and the outline.
        const QColor face = cap.grab().toImage().pixelColor(3, cap.height() / 2);
        EXPECT_EQ(face.rgb(), EllowmarchTheme::primaryAccent().rgb());
    }
}

TEST_F(ComponentsTest, TheLogoKeepsItsWidthAtEverySize)
{
    for (double size : {20.0, 24.0, 40.0}) {
        EllowmarchLogoView logo(size);
        // The width is 27.2 whatever the size and rounds up to 28; the height alone follows the
        // argument.
        EXPECT_EQ(logo.sizeHint(), QSize(28, std::ceil(size)));
        logo.resize(logo.sizeHint());
        // The middle bar fills the whole height in the accent.
        const QImage image = logo.grab().toImage();
        // Two steps of bar and gap lead to the left edge of the third bar, and 1.6 more lands
        // inside it.
        const int middle = std::floor(2 * (EllowmarchLogoView::barWidth + EllowmarchLogoView::barSpacing) + 1.6);
        EXPECT_EQ(image.pixelColor(middle, 1).rgb(), EllowmarchTheme::primaryAccent().rgb()) << size;
        EXPECT_EQ(image.pixelColor(middle, logo.height() - 2).rgb(), EllowmarchTheme::primaryAccent().rgb()) << size;
    }
    EXPECT_DOUBLE_EQ(EllowmarchLogoView::width, 27.2);
}

TEST_F(ComponentsTest, ThePrimaryButtonRunsItsActionAndReservesNoGapWithoutASymbol)
{
    int runs = 0;
    LuxuryPrimaryButton button("Continue", {}, [&] { ++runs; });
    const QFontMetricsF metrics(HubFont::system(14, QFont::DemiBold));
    // The 48 is all there is beside the text, so a gap kept for a missing symbol would make the
    // button wider than this.
    EXPECT_EQ(button.sizeHint().width(), std::ceil(metrics.horizontalAdvance("Continue") + 48));
    button.resize(button.sizeHint());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(runs, 1);

    const LuxuryPrimaryButton withSymbol("Continue", "arrow.right");
    EXPECT_GT(withSymbol.sizeHint().width(), button.sizeHint().width() + 8);
}

TEST_F(ComponentsTest, AnInfoCardsSubtitleWrapsBesideTheSymbolAtTheTop)
{
    const QString shortText = "Short.";
    // Four copies need several lines at the width of 320 used below.
    const QString longText = QString("Export transcripts with precise timecodes for video editing. ").repeated(4);
    FileTranscriberInfoCard brief("lock.shield", "Private", shortText);
    FileTranscriberInfoCard wordy("captions.bubble", "Subtitles", longText);
    for (FileTranscriberInfoCard* card : {&brief, &wordy}) {
        // The height depends on the width, so it is asked for at 320 first; showing the card then
        // lays out the children whose geometry is read below.
        card->resize(320, card->heightForWidth(320));
        card->show();
    }
    EXPECT_GT(wordy.height(), brief.height() + 30);
    EXPECT_EQ(wordy.subtitle().text(), longText);
    // Symbol and title both start 14 from the top although the subtitle is tall; a symbol centred
    // on the text would sit lower.
    EXPECT_EQ(wordy.symbol().geometry(), QRect(14, 14, 24, 24));
    EXPECT_EQ(wordy.title().y(), 14);
    EXPECT_GT(wordy.subtitle().height(), 3 * QFontMetricsF(HubFont::system(11.5)).height());
}

struct ModeLabelCase {
    // Matched exactly, so "Casual_Chat" with capitals counts as unknown.
    const char* identifier;
    const char* english;
    const char* german;
};

// An unknown identifier falls back to the standard name in the current language. That includes
// "formal_business", since the style shown as "Formal Business" has the identifier "formal_email".
TEST_F(ComponentsTest, PresetIdentifiersShowTheirNamesAndAnythingElseIsStandard)
{
    // clang-format off
    const ModeLabelCase cases[] = {
        {"casual_chat",      "Casual Chat",        "Lockerer Chat"},
        {"formal_email",     "Formal Business",    "Formell & geschäftlich"},
        {"code_technical",   "Code & Terminal",    "Code & Terminal"},
        {"structured_notes", "Structured Notes",   "Strukturierte Notizen"},
        {"standard",         "Standard Dictation", "Standard-Diktat"},
        {"",                 "Standard Dictation", "Standard-Diktat"},
        {"formal_business",  "Standard Dictation", "Standard-Diktat"},
        {"Casual_Chat",      "Standard Dictation", "Standard-Diktat"},
    };
    // clang-format on
    for (const ModeLabelCase& entry : cases) {
        // Regional tags have to work too: en-GB gives the English names and de-AT the German ones.
        PreferredLanguages::setOverride(QStringList{"en-GB"});
        EXPECT_EQ(StylePresetNames::modeLabel(entry.identifier), QString::fromUtf8(entry.english)) << entry.identifier;
        PreferredLanguages::setOverride(QStringList{"de-AT"});
        EXPECT_EQ(StylePresetNames::modeLabel(entry.identifier), QString::fromUtf8(entry.german)) << entry.identifier;
    }
}

} // namespace
