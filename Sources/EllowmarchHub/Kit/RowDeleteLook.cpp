/*
 * Fills in a look for a button with a symbol and no text; the background stays unset, so no fill
 * is drawn behind the trash.
 */
#include "EllowmarchHub/Kit/RowDeleteLook.h"

namespace RowDeleteLook {

SymbolButton::Look make()
{
    SymbolButton::Look look;
    look.symbol = QStringLiteral("trash");
    look.symbolSize = 10;
    look.horizontalPadding = 4;
    look.verticalPadding = 4;
    look.foreground = ThemeColor::of(EllowmarchTheme::Role::textSecondary, 0.45);
    return look;
}

} // namespace RowDeleteLook
