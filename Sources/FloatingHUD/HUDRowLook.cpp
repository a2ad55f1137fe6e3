/*
 * Derives the moving values of a look straight from the levels stored in the row, with no
 * animation involved; a row without an indicator or bars leaves the matching values at zero.
 */
#include "FloatingHUD/HUDRowLook.h"

#include "FloatingHUD/BreathingIndicator.h"

HUDRowLook HUDRowLook::atRest(const HUDRow& row, QColor primary, bool dark, bool translucent)
{
    HUDRowLook look;
    look.primary = primary;
    look.dark = dark;
    look.translucent = translucent;
    if (const HUDRowPart* indicator = row.find(HUDRowPart::Kind::breathingIndicator)) {
        look.haloDiameter = BreathingIndicator::haloDiameter(indicator->level);
        look.haloOpacity = BreathingIndicator::haloOpacity(indicator->level);
    }
    if (const HUDRowPart* bars = row.find(HUDRowPart::Kind::waveformBars))
        look.barHeights = WaveformBarsView::barHeights(bars->level);
    return look;
}
