#pragma once

#include "FloatingHUD/HUDRow.h"
#include "FloatingHUD/HUDRowLook.h"

#include <QPointF>

class QPainter;

// Draws a row of the status panel: the capsule (fill, hairline border, shadow) and its
// parts, crisp at any device pixel ratio.
namespace HUDRowPainter {

// With the row's top-left corner at `origin`.
void paint(QPainter& painter, const HUDRow& row, QPointF origin, const HUDRowLook& look);

// The frosted fill behind the row: light or dark, see-through only where a compositor
// blends it with what lies behind.
QColor material(bool dark, bool translucent);

} // namespace HUDRowPainter
