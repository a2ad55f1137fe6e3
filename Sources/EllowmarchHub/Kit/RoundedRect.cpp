/*
 * Builds the paths for fills and outlines; both go through the same limit on the radius.
 */
#include "EllowmarchHub/Kit/RoundedRect.h"

#include <algorithm>

namespace RoundedRect {

QPainterPath path(const QRectF& rect, double radius)
{
    QPainterPath shape;
    // At most half the shorter side: 40 by 20 with radius 15 uses 10, which gives a pill.
    const double fitting = std::min({radius, rect.width() / 2, rect.height() / 2});
    shape.addRoundedRect(rect, fitting, fitting);
    return shape;
}

QPainterPath insetOutline(const QRectF& rect, double radius, double lineWidth)
{
    const double half = lineWidth / 2;
    // The radius shrinks with the inset to keep the corners concentric: 6 with a line of 2 gives
    // 5.
    return path(rect.adjusted(half, half, -half, -half), std::max(0.0, radius - half));
}

} // namespace RoundedRect
