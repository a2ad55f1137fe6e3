#pragma once

#include "EllowmarchHub/Theme/EllowmarchTheme.h"
#include "EllowmarchHub/Theme/SystemColor.h"

#include <variant>

// A colour as a view names it: a theme role or a system colour, with an opacity of the
// view's own. Kept unresolved until it is painted, so it follows the appearance.
struct ThemeColor {
    std::variant<EllowmarchTheme::Role, SystemColor, QColor> source = EllowmarchTheme::Role::textPrimary;
    double opacity = 1;

    static ThemeColor of(EllowmarchTheme::Role role, double opacity = 1) { return {role, opacity}; }
    static ThemeColor of(SystemColor colour, double opacity = 1) { return {colour, opacity}; }
    // The same in both appearances (white text on the accent).
    static ThemeColor fixed(QColor colour, double opacity = 1) { return {colour, opacity}; }

    QColor resolved(Appearance appearance) const;
    // In the current appearance.
    QColor resolved() const;

    bool operator==(const ThemeColor&) const = default;
};
