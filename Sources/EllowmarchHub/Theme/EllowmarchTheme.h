#pragma once

#include "EllowmarchHub/Theme/Appearance.h"

#include <QColor>
#include <QPalette>

// The palette of the program's own windows (not of the floating status panel). Every colour
// but the accent has a light and a dark variant; views ask for a colour each time they
// paint, so an open window follows a change of the desktop's appearance without being
// rebuilt.
namespace EllowmarchTheme {

enum class Role {
    canvasBackground,          // a window's canvas behind the cards
    cardBackground,            // cards and panels
    surfaceSubtle,             // surfaces set into a card: text boxes, rows, secondary buttons, pills
    cardBorder,                // the thin outline of cards and inner surfaces
    textPrimary,               // titles and body text
    textSecondary,             // captions, hints, secondary labels and icons
    actionButtonBackground,    // the main action buttons: dark on light, light on dark
    actionButtonForeground,    // text and symbol on them
    primaryAccent,             // the same in both appearances
    subtleBadgeBackground,     // small badges and word chips
    sidebarSelectedBackground, // the selected row of the hub's sidebar
    sidebarSelectedForeground, // kept for completeness; the sidebar draws its text in textPrimary
};

// A pure function of its arguments.
QColor color(Role role, Appearance appearance);

// The appearance windows are drawn in now: the desktop's colour scheme.
Appearance currentAppearance();
QColor color(Role role);

QColor canvasBackground();
QColor cardBackground();
QColor surfaceSubtle();
QColor cardBorder();
QColor textPrimary();
QColor textSecondary();
QColor actionButtonBackground();
QColor actionButtonForeground();
QColor primaryAccent();
QColor subtleBadgeBackground();
QColor sidebarSelectedBackground();

// The palette the standard widgets (editors, dialogs, scroll bars) of a window draw with,
// matched to the theme.
QPalette palette(Appearance appearance);

// The palette of menus: the one above, but in dark with a window colour that the style's
// darkened outlines (unchecked check boxes, separators, the menu's edge) stand out from.
// A menu's own background is drawn from the base colour, so it stays as it is.
QPalette menuPalette(Appearance appearance);

} // namespace EllowmarchTheme
