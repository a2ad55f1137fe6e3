/*
 * Derives the halo's size and opacity from a level and paints the dot from given values.
 */
#include "FloatingHUD/BreathingIndicator.h"

#include <QPainter>
#include <algorithm>

namespace BreathingIndicator {

double haloDiameter(float level)
{
    // The growth stops at level 1/3, where 24 times the level reaches 8.
    return static_cast<double>(std::min(level * 24.0f, 8.0f)) + 14.0;
}

double haloOpacity(float level)
{
    // Capped from a level of about 0.27.
    return static_cast<double>(std::min(level * 1.5f, 0.4f)) + 0.18;
}

void paint(QPainter& painter, QPointF centre, const QColor& colour, double haloDiameter, double haloOpacity)
{
    QColor halo = colour;
    halo.setAlphaF(static_cast<float>(colour.alphaF() * haloOpacity));
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    // The halo goes first so that the core lies on top.
    painter.drawEllipse(centre, haloDiameter / 2, haloDiameter / 2);
    painter.setBrush(colour);
    painter.drawEllipse(centre, coreDiameter / 2, coreDiameter / 2);
}

} // namespace BreathingIndicator
