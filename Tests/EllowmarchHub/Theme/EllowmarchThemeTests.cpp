/*
 * The theme's colours are compared with a table of expected values, first by explicit appearance
 * and then through a fake desktop whose colour scheme changes. The later tests follow such a
 * change outwards, from the current appearance to an open window's palette and to the pixels a
 * card paints. The fake desktop must exist before anything asks for the current appearance.
 */
#include "EllowmarchHub/Kit/CardFrame.h"
#include "EllowmarchHub/Theme/EllowmarchTheme.h"
#include "EllowmarchHub/Theme/ThemeColor.h"
#include "EllowmarchHub/Theme/ThemedWindow.h"
#include "Platform/Testing/FakeDesktopAppearance.h"

#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using Role = EllowmarchTheme::Role;
using Scheme = DesktopAppearance::ColorScheme;

// Components are red, green, blue and alpha, from 0 to 1. The canvas row must stay first in the
// table, because a later test uses palette[0] as the canvas colour.
struct PaletteCase {
    Role role;
    double light[4];
    double dark[4];
};

// clang-format off
const PaletteCase palette[] = {
    {Role::canvasBackground,          {0.965, 0.962, 0.953, 1}, {0.07, 0.07, 0.08, 1}},
    {Role::cardBackground,            {1, 1, 1, 1},             {0.105, 0.105, 0.12, 1}},
    {Role::surfaceSubtle,             {0.94, 0.935, 0.925, 1},  {0.14, 0.14, 0.16, 1}},
    {Role::cardBorder,                {0, 0, 0, 0.06},          {1, 1, 1, 0.08}},
    {Role::textPrimary,               {0.11, 0.11, 0.12, 1},    {0.96, 0.96, 0.96, 1}},
    {Role::textSecondary,             {0.45, 0.45, 0.48, 1},    {0.6, 0.6, 0.64, 1}},
    {Role::actionButtonBackground,    {0.11, 0.11, 0.12, 1},    {0.94, 0.94, 0.96, 1}},
    {Role::actionButtonForeground,    {1, 1, 1, 1},             {0.08, 0.08, 0.09, 1}},
    {Role::primaryAccent,             {0.36, 0.33, 0.92, 1},    {0.36, 0.33, 0.92, 1}},
    {Role::subtleBadgeBackground,     {0.92, 0.92, 0.94, 1},    {0.18, 0.18, 0.22, 1}},
    {Role::sidebarSelectedBackground, {0, 0, 0, 0.08},          {1, 1, 1, 0.12}},
    {Role::sidebarSelectedForeground, {0.1, 0.1, 0.12, 1},      {1, 1, 1, 1}},
};
// clang-format on

void expectColour(const QColor& actual, const double (&expected)[4], const char* what)
{
    // QColor keeps 16 bits per component.
    constexpr double tolerance = 1.0 / 65535;
    // Storing in 16 bits rounds a little: 0.965 becomes 63241 / 65535, about 0.000004 less, well
    // within the tolerance of about 0.000015.
    EXPECT_NEAR(actual.redF(), expected[0], tolerance) << what;
    EXPECT_NEAR(actual.greenF(), expected[1], tolerance) << what;
    EXPECT_NEAR(actual.blueF(), expected[2], tolerance) << what;
    EXPECT_NEAR(actual.alphaF(), expected[3], tolerance) << what;
}

TEST(EllowmarchTheme, EveryRoleHasItsLightAndDarkVariant)
{
    // The appearance is passed in, so this check needs no desktop.
    for (const PaletteCase& row : palette) {
        // The role's number goes into the failure message, since all rows share the same four
        // checks.
        const std::string name = "role " + std::to_string(static_cast<int>(row.role));
        expectColour(EllowmarchTheme::color(row.role, Appearance::light), row.light, name.c_str());
        expectColour(EllowmarchTheme::color(row.role, Appearance::dark), row.dark, name.c_str());
    }
}

TEST(EllowmarchTheme, ADesktopWithoutAPreferenceIsDrawnLight)
{
    FakeDesktopAppearance desktop(Scheme::noPreference);
    EXPECT_EQ(EllowmarchTheme::currentAppearance(), Appearance::light);
    // Called without an appearance, the accessor follows the desktop, so the same call gives the
    // dark colour after the switch below.
    expectColour(EllowmarchTheme::canvasBackground(), palette[0].light, "canvas");
    desktop.setColorScheme(Scheme::dark);
    EXPECT_EQ(EllowmarchTheme::currentAppearance(), Appearance::dark);
    expectColour(EllowmarchTheme::canvasBackground(), palette[0].dark, "canvas");
    desktop.setColorScheme(Scheme::light);
    EXPECT_EQ(EllowmarchTheme::currentAppearance(), Appearance::light);
}

TEST(EllowmarchTheme, AViewsOwnOpacityMultipliesTheColoursAlpha)
{
    // The dark border has alpha 0.08, and 0.08 × 0.5 = 0.04. The opacity scales the colour's own
    // alpha and does not replace it.
    EXPECT_NEAR(ThemeColor::of(Role::cardBorder, 0.5).resolved(Appearance::dark).alphaF(), 0.04, 1e-4);
    EXPECT_NEAR(ThemeColor::of(SystemColor::orange, 0.12).resolved(Appearance::light).alphaF(), 0.12, 1e-4);
    // A fixed colour stays the same in the dark appearance.
    EXPECT_EQ(ThemeColor::fixed(Qt::white).resolved(Appearance::dark), QColor(Qt::white));
}

// An open window switches with the desktop without being rebuilt: its palette is set anew and
// its widgets paint with the colours of the new appearance.
TEST(EllowmarchTheme, AnOpenWindowFollowsTheDesktopsAppearance)
{
    // Starts dark, so the later switch to light cannot be confused with the default for a desktop
    // without a preference.
    FakeDesktopAppearance desktop(Scheme::dark);
    QWidget window;
    ThemedWindow::follow(window);
    // Created without a parent; the window's layout adopts it below, and the window then deletes
    // it.
    auto* card = new CardFrame({.fill = ThemeColor::of(Role::canvasBackground), .borderWidth = 0});
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(card);
    window.resize(200, 100);
    window.show();

    // Each call renders the card anew, so the pixel shows the colours in force at that moment.
    // Taking rgb() compares 8-bit colour channels and leaves alpha out.
    const auto centre = [&] { return card->grab().toImage().pixelColor(card->rect().center()).rgb(); };
    EXPECT_EQ(window.palette().color(QPalette::Window),
              EllowmarchTheme::color(Role::canvasBackground, Appearance::dark));
    EXPECT_EQ(centre(), EllowmarchTheme::color(Role::canvasBackground, Appearance::dark).rgb());

    desktop.setColorScheme(Scheme::light);
    // No event loop runs between the switch and these checks, so the palette has to be replaced
    // within the change itself.
    EXPECT_EQ(window.palette().color(QPalette::Window),
              EllowmarchTheme::color(Role::canvasBackground, Appearance::light));
    // The card is never passed to follow(): the new text colour reaches it through the window.
    EXPECT_EQ(card->palette().color(QPalette::Text), EllowmarchTheme::color(Role::textPrimary, Appearance::light));
    EXPECT_EQ(centre(), EllowmarchTheme::color(Role::canvasBackground, Appearance::light).rgb());
}

} // namespace
