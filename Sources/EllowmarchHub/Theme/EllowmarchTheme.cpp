/*
 * Maps a role and an appearance to a colour through one table and builds the widget palettes from
 * that same table, so painted views and standard widgets match. The lookup without an appearance
 * asks the desktop at call time, and the named shorthands go through it; the palette builders work
 * from the appearance they are given. Nothing is stored between calls, so a caller has to ask
 * again after the appearance changes.
 */
#include "EllowmarchHub/Theme/EllowmarchTheme.h"

#include "EllowmarchHub/Theme/SystemColor.h"

namespace EllowmarchTheme {
namespace {

QColor rgb(double red, double green, double blue)
{
    return QColor::fromRgbF(red, green, blue);
}

// The result is translucent and blends with whatever lies beneath: black at 0.06 darkens a light
// card slightly, white at 0.08 lifts a dark one.
QColor withAlpha(Qt::GlobalColor base, double alpha)
{
    QColor colour(base);
    colour.setAlphaF(alpha);
    return colour;
}

struct Variants {
    QColor light;
    QColor dark;
};

// The switch has no default label, so a compiler that checks enum switches can point out a role
// without a row. A value outside the enum ends in a pair of invalid colours.
Variants variants(Role role)
{
    // clang-format off
    switch (role) {
    case Role::canvasBackground:          return {rgb(0.965, 0.962, 0.953), rgb(0.07, 0.07, 0.08)};
    case Role::cardBackground:            return {QColor(Qt::white), rgb(0.105, 0.105, 0.12)};
    case Role::surfaceSubtle:             return {rgb(0.94, 0.935, 0.925), rgb(0.14, 0.14, 0.16)};
    case Role::cardBorder:                return {withAlpha(Qt::black, 0.06), withAlpha(Qt::white, 0.08)};
    case Role::textPrimary:               return {rgb(0.11, 0.11, 0.12), rgb(0.96, 0.96, 0.96)};
    case Role::textSecondary:             return {rgb(0.45, 0.45, 0.48), rgb(0.6, 0.6, 0.64)};
    // Background and foreground of the action button swap their light and dark character between
    // the appearances, so these two rows have to be changed together to keep the label readable.
    case Role::actionButtonBackground:    return {rgb(0.11, 0.11, 0.12), rgb(0.94, 0.94, 0.96)};
    case Role::actionButtonForeground:    return {QColor(Qt::white), rgb(0.08, 0.08, 0.09)};
    case Role::primaryAccent:             return {rgb(0.36, 0.33, 0.92), rgb(0.36, 0.33, 0.92)};
    case Role::subtleBadgeBackground:     return {rgb(0.92, 0.92, 0.94), rgb(0.18, 0.18, 0.22)};
    case Role::sidebarSelectedBackground: return {withAlpha(Qt::black, 0.08), withAlpha(Qt::white, 0.12)};
    case Role::sidebarSelectedForeground: return {rgb(0.1, 0.1, 0.12), QColor(Qt::white)};
    }
    // clang-format on
    return {};
}

} // namespace

QColor color(Role role, Appearance appearance)
{
    const Variants pair = variants(role);
    return appearance == Appearance::dark ? pair.dark : pair.light;
}

Appearance currentAppearance()
{
    return appearanceFor(DesktopAppearance::shared().colorScheme());
}

QColor color(Role role)
{
    return color(role, currentAppearance());
}

// clang-format off
QColor canvasBackground() { return color(Role::canvasBackground); }
QColor cardBackground() { return color(Role::cardBackground); }
QColor surfaceSubtle() { return color(Role::surfaceSubtle); }
QColor cardBorder() { return color(Role::cardBorder); }
QColor textPrimary() { return color(Role::textPrimary); }
QColor textSecondary() { return color(Role::textSecondary); }
QColor actionButtonBackground() { return color(Role::actionButtonBackground); }
QColor actionButtonForeground() { return color(Role::actionButtonForeground); }
QColor primaryAccent() { return color(Role::primaryAccent); }
QColor subtleBadgeBackground() { return color(Role::subtleBadgeBackground); }
QColor sidebarSelectedBackground() { return color(Role::sidebarSelectedBackground); }
// clang-format on

QPalette palette(Appearance appearance)
{
    // Binds the requested appearance. The one-argument color() would read the desktop's instead
    // and could mix both looks in one palette.
    const auto role = [appearance](Role r) { return color(r, appearance); };
    const bool dark = appearance == Appearance::dark;
    QPalette result;
    result.setColor(QPalette::Window, role(Role::canvasBackground));
    result.setColor(QPalette::WindowText, role(Role::textPrimary));
    result.setColor(QPalette::Base, role(Role::cardBackground));
    result.setColor(QPalette::AlternateBase, role(Role::surfaceSubtle));
    result.setColor(QPalette::Text, role(Role::textPrimary));
    result.setColor(QPalette::Button, role(Role::surfaceSubtle));
    result.setColor(QPalette::ButtonText, role(Role::textPrimary));
    // Fixed white works in both appearances here and for highlighted text, as the accent behind a
    // selection is the same in both.
    result.setColor(QPalette::BrightText, Qt::white);
    result.setColor(QPalette::Highlight, role(Role::primaryAccent));
    result.setColor(QPalette::HighlightedText, Qt::white);
    result.setColor(QPalette::Link, role(Role::primaryAccent));
    result.setColor(QPalette::LinkVisited, role(Role::primaryAccent));
    result.setColor(QPalette::ToolTipBase, role(Role::cardBackground));
    result.setColor(QPalette::ToolTipText, role(Role::textPrimary));
    QColor placeholder = role(Role::textSecondary);
    // Replaces the alpha rather than scaling it; the secondary text colour is opaque, so the
    // placeholder ends at half strength.
    placeholder.setAlphaF(0.5);
    result.setColor(QPalette::PlaceholderText, placeholder);
    // The bevels the standard style draws around frames, scroll bars and buttons.
    const QColor surface = role(Role::surfaceSubtle);
    // lighter() and darker() scale the HSV value by a percentage. The dark surface has value 0.16,
    // so lighter(130) gives about 0.21; the light one has 0.94, so darker(115) gives about 0.82.
    result.setColor(QPalette::Light, dark ? surface.lighter(130) : QColor(Qt::white));
    result.setColor(QPalette::Midlight, dark ? surface.lighter(115) : surface.lighter(103));
    // In dark this is lighter than the surface, about 0.26 against 0.16, since a darker line would
    // hardly show there.
    result.setColor(QPalette::Mid, dark ? surface.lighter(160) : surface.darker(115));
    result.setColor(QPalette::Dark, dark ? surface.darker(150) : surface.darker(140));
    result.setColor(QPalette::Shadow, Qt::black);
    const QColor disabledText = role(Role::textSecondary);
    // The calls above set a role for all colour groups at once, so the disabled group has to be
    // overridden after them or it would be overwritten.
    for (QPalette::ColorRole text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        result.setColor(QPalette::Disabled, text, disabledText);
    return result;
}

QPalette menuPalette(Appearance appearance)
{
    QPalette result = palette(appearance);
    // Brightens the window colour a good deal: the dark secondary text has value 0.64, and
    // darker(115) brings it to about 0.56, against 0.08 for the canvas.
    if (appearance == Appearance::dark)
        result.setColor(QPalette::Window, color(Role::textSecondary, appearance).darker(115));
    return result;
}

} // namespace EllowmarchTheme
