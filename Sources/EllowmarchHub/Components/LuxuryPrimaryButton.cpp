/*
 * Gives a SymbolButton a fixed prominent look and a shadow, and runs the given action on each
 * click.
 */
#include "EllowmarchHub/Components/LuxuryPrimaryButton.h"

#include "EllowmarchHub/Kit/DropShadow.h"
#include "EllowmarchHub/Theme/HubFont.h"

namespace {

// Colours are handed over as theme roles, not as fixed values.
SymbolButton::Look primaryLook(const QString& icon)
{
    SymbolButton::Look look;
    look.symbol = icon;
    look.symbolSize = 13;
    look.symbolAfterText = true;
    look.font = HubFont::system(14, QFont::DemiBold);
    look.spacing = 8;
    look.horizontalPadding = 24;
    look.verticalPadding = 11;
    look.radius = 10;
    look.foreground = ThemeColor::of(EllowmarchTheme::Role::actionButtonForeground);
    look.background = ThemeColor::of(EllowmarchTheme::Role::actionButtonBackground);
    return look;
}

} // namespace

LuxuryPrimaryButton::LuxuryPrimaryButton(const QString& title, const QString& icon, std::function<void()> action,
                                         QWidget* parent)
    : SymbolButton(title, primaryLook(icon), parent)
{
    DropShadow::apply(*this, 0.12, 6, {0, 3});
    // Calling an empty std::function throws, so without an action nothing is connected. Callers
    // can still connect to clicked themselves.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}
