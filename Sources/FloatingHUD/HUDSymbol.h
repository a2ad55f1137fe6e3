#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>

class QPainter;

// The panel's glyphs, drawn as vector paths so they stay sharp at every scale. A symbol's
// point size is that of the text it stands beside.
enum class HUDSymbol {
    checkmarkCircle,   // filled circle, the check cut out
    exclamationCircle, // filled circle, the exclamation mark cut out
    stop,              // filled rounded square
    documents,         // two overlapping outlined sheets
};

namespace HUDSymbols {

QSizeF size(HUDSymbol symbol, double pointSize);
// Centred in `frame`.
void paint(QPainter& painter, HUDSymbol symbol, const QRectF& frame, double pointSize, const QColor& colour);

} // namespace HUDSymbols
