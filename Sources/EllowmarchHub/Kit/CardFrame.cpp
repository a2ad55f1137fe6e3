/*
 * Paints a rounded fill and then its outline from one stored look, resolving the colours at each
 * paint.
 */
#include "EllowmarchHub/Kit/CardFrame.h"

#include "EllowmarchHub/Kit/RoundedRect.h"

#include <QPainter>

CardFrame::CardFrame(Look look, QWidget* parent) : QWidget(parent), look_(look) {}

void CardFrame::setLook(const Look& look)
{
    look_ = look;
    // The look affects no size hint or margin, so a repaint is enough.
    update();
}

void CardFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half of the outline would fall outside the widget: the shape is drawn that much in.
    const double half = look_.borderWidth / 2;
    // With a border of 1, a card 100 wide is drawn from 0.5 to 99.5.
    const QPainterPath shape = RoundedRect::path(QRectF(rect()).adjusted(half, half, -half, -half), look_.radius);
    painter.fillPath(shape, look_.fill.resolved());
    // Qt draws a pen of width 0 as a one-pixel line, so a card without an outline must skip the
    // stroke.
    if (look_.borderWidth > 0) {
        QPen pen(look_.border.resolved(), look_.borderWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setCapStyle(Qt::FlatCap);
        painter.strokePath(shape, pen);
    }
}
