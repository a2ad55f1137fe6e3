#pragma once

#include <QPointF>

class QWidget;

// A soft black shadow under a widget, cast outside its bounds onto its parent.
namespace DropShadow {

// `radius` is the blur's reach in pixels.
void apply(QWidget& widget, double opacity, double radius, QPointF offset);

} // namespace DropShadow
