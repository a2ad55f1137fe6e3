#pragma once

#include <QPainterPath>
#include <QRectF>

// The rounded rectangles of the designs, and their outlines: an outline either straddles
// the edge (half of it outside) or lies inside it, inset by half its width.
namespace RoundedRect {

QPainterPath path(const QRectF& rect, double radius);
QPainterPath insetOutline(const QRectF& rect, double radius, double lineWidth);

} // namespace RoundedRect
