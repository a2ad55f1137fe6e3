/*
 * Resolves a role to a colour, taking the text colour from the caller, and applies the opacity.
 */
#include "FloatingHUD/HUDColor.h"

namespace {

QColor base(HUDColor::Role role, const QColor& primary, bool dark)
{
    switch (role) {
    case HUDColor::Role::primary: return primary;
    case HUDColor::Role::recording: return QColor::fromRgbF(0.94f, 0.28f, 0.28f);
    case HUDColor::Role::handsFree: return QColor::fromRgbF(0.95f, 0.55f, 0.15f);
    // Green, orange and red repeat the values in SystemColors, so a change there has to be made
    // here too.
    case HUDColor::Role::green: return dark ? QColor(48, 209, 88) : QColor(52, 199, 89);
    case HUDColor::Role::orange: return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
    case HUDColor::Role::red: return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    case HUDColor::Role::white: return Qt::white;
    case HUDColor::Role::black: return Qt::black;
    }
    return primary;
}

} // namespace

QColor HUDColor::resolved(const QColor& primary, bool dark) const
{
    QColor colour = base(role, primary, dark);
    // Scales the alpha already present: a primary at 0.8 with opacity 0.5 ends at 0.4.
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}
