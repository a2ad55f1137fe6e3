/*
 * Turns whichever kind of source is held into a concrete colour and applies the view's opacity.
 */
#include "EllowmarchHub/Theme/ThemeColor.h"

QColor ThemeColor::resolved(Appearance appearance) const
{
    QColor colour;
    if (const auto* role = std::get_if<EllowmarchTheme::Role>(&source))
        colour = EllowmarchTheme::color(*role, appearance);
    else if (const auto* system = std::get_if<SystemColor>(&source))
        colour = SystemColors::color(*system, appearance);
    else
        colour = std::get<QColor>(source);
    // Multiplies, so a translucent source stays so: 0.06 at opacity 0.5 gives 0.03.
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

QColor ThemeColor::resolved() const
{
    return resolved(EllowmarchTheme::currentAppearance());
}
