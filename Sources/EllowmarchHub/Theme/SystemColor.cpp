/*
 * Looks up a desktop colour in a fixed table of light and dark values, with a shorthand for the
 * current appearance.
 */
#include "EllowmarchHub/Theme/SystemColor.h"

#include "EllowmarchHub/Theme/EllowmarchTheme.h"

namespace SystemColors {

QColor color(SystemColor colour, Appearance appearance)
{
    const bool dark = appearance == Appearance::dark;
    // clang-format off
    switch (colour) {
    case SystemColor::green:             return dark ? QColor(48, 209, 88) : QColor(52, 199, 89);
    case SystemColor::orange:            return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
    case SystemColor::red:               return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    case SystemColor::yellow:            return dark ? QColor(255, 214, 10) : QColor(255, 204, 0);
    case SystemColor::blue:              return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    case SystemColor::controlBackground: return dark ? QColor(30, 30, 30) : QColor(255, 255, 255);
    case SystemColor::windowBackground:  return dark ? QColor(50, 50, 50) : QColor(236, 236, 236);
    case SystemColor::sidebarBackground: return dark ? QColor(36, 36, 40) : QColor(234, 233, 230);
    // An alpha of 26 out of 255 is about 10 %, so the divider tints the surface it crosses instead
    // of covering it.
    case SystemColor::separator:         return dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 26);
    }
    // clang-format on
    return {};
}

QColor color(SystemColor colour)
{
    // Asks the theme for the appearance, so system colours and theme roles switch together.
    return color(colour, EllowmarchTheme::currentAppearance());
}

} // namespace SystemColors
