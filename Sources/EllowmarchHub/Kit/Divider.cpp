/*
 * Fills its one-pixel height with the separator colour, looked up at each paint.
 */
#include "EllowmarchHub/Kit/Divider.h"

#include "EllowmarchHub/Theme/SystemColor.h"

#include <QPainter>

Divider::Divider(double opacity, QWidget* parent) : QWidget(parent), opacity_(opacity)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*)
{
    QColor line = SystemColors::color(SystemColor::separator);
    // Multiplied, because the colour may be translucent already: alpha 0.2 at opacity 0.5 gives
    // 0.1.
    line.setAlphaF(line.alphaF() * opacity_);
    QPainter(this).fillRect(rect(), line);
}
