#pragma once

#include "FloatingHUD/HUDRow.h"
#include "FloatingHUD/WaveformBarsView.h"

#include <QColor>
#include <optional>

// What besides the row itself decides how it is drawn at one moment: the appearance and
// the values that move.
struct HUDRowLook {
    // The text colour of the appearance; the rest of the palette follows `dark`.
    QColor primary;
    bool dark = false;
    // See-through capsule with a shadow (a compositor blends the panel) or a solid one.
    bool translucent = false;
    double haloDiameter = 0;
    double haloOpacity = 0;
    WaveformBarsView::Heights barHeights{};
    // Through one turn of the spinner, 0 to 1.
    double spinnerPhase = 0;
    std::optional<HUDRowPart::Kind> pressed;
    // The whole row's opacity while it fades in or out.
    double opacity = 1;

    // The level parts at the sizes their level gives, as when nothing moves.
    static HUDRowLook atRest(const HUDRow& row, QColor primary, bool dark, bool translucent);
};
