#include "EllowmarchHub/Kit/DropShadow.h"

#include <QGraphicsDropShadowEffect>
#include <QWidget>

namespace DropShadow {

void apply(QWidget& widget, double opacity, double radius, QPointF offset)
{
    auto* shadow = new QGraphicsDropShadowEffect(&widget);
    shadow->setColor(QColor(0, 0, 0, qRound(opacity * 255)));
    // The effect's radius is the whole width of its blur, twice the reach.
    shadow->setBlurRadius(2 * radius);
    shadow->setOffset(offset);
    widget.setGraphicsEffect(shadow);
}

} // namespace DropShadow
