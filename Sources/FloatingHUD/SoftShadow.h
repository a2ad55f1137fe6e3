#pragma once

#include <QColor>
#include <QPointF>

class QPainter;
class QPainterPath;

// A blurred copy of a shape drawn beneath it, like a shadow cast on a surface close
// behind: `radius` is the blur's reach in points (about two standard deviations).
namespace SoftShadow {

void paint(QPainter& painter, const QPainterPath& shape, double radius, QPointF offset, const QColor& colour);

} // namespace SoftShadow
