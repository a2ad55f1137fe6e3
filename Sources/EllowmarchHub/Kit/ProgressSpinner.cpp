/*
 * Draws an arc over a faint full circle and turns it with an endless animation, one turn a second.
 * Showing the widget starts the animation and hiding it stops it, so a hidden spinner asks for no
 * repaints.
 */
#include "EllowmarchHub/Kit/ProgressSpinner.h"

#include <QPainter>
#include <cmath>

ProgressSpinner::ProgressSpinner(double diameter, QWidget* parent) : QWidget(parent), diameter_(diameter)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    turn_.setStartValue(0.0);
    turn_.setEndValue(360.0);
    turn_.setDuration(1000);
    // -1 repeats without end; 360 and 0 degrees look the same, so the loop has no jump.
    turn_.setLoopCount(-1);
    connect(&turn_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

QSize ProgressSpinner::sizeHint() const
{
    // Rounded up so that the circle is not cut off: 12.5 asks for 13.
    const int side = static_cast<int>(std::ceil(diameter_));
    return {side, side};
}

void ProgressSpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    turn_.start();
}

void ProgressSpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    turn_.stop();
}

void ProgressSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An eighth of the diameter but at least 1.5: 16 gives 2, while 8 gives 1.5 and not 1.
    const double lineWidth = std::max(1.5, diameter_ / 8);
    // The pen runs along the middle of its stroke, so the circle is one line width smaller: 16
    // with a line of 2 gives 14, and the stroke's outer edge is 16 across.
    const double side = diameter_ - lineWidth;
    const QRectF circle(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    QPen track(ThemeColor::of(EllowmarchTheme::Role::textSecondary, 0.2).resolved(), lineWidth);
    painter.setPen(track);
    painter.drawEllipse(circle);
    QPen arc(ThemeColor::of(EllowmarchTheme::Role::textSecondary).resolved(), lineWidth);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts angles counter-clockwise in sixteenths of a degree; the arc turns clockwise.
    const int start = static_cast<int>(-turn_.currentValue().toDouble() * 16);
    // The arc spans 100 degrees. At a turn of 90 the start is -1440, a quarter clockwise from
    // three o'clock.
    painter.drawArc(circle, start, 100 * 16);
}
