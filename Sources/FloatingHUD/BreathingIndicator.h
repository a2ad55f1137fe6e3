#pragma once

#include <QColor>
#include <QPointF>

class QPainter;

// The recording dot: a solid core in a halo that grows and darkens with the level.
namespace BreathingIndicator {

inline constexpr double coreDiameter = 6.5;

// 14 points at level 0 up to 22 points; the cap is taken in 32-bit floats.
double haloDiameter(float level);
// 0.18 at level 0 up to 0.58; the cap is taken in 32-bit floats.
double haloOpacity(float level);

void paint(QPainter& painter, QPointF centre, const QColor& colour, double haloDiameter, double haloOpacity);

} // namespace BreathingIndicator
