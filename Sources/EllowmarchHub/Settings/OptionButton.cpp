/*
 * Paints a clickable rounded surface from the current Look and lays its content out in one row.
 * The owner fills the row with addContent and addStretch, and changes the appearance through
 * setLook; hovering is only signalled, so an owner that wants an effect answers hoveredChanged
 * with a new Look.
 */
#include "EllowmarchHub/Settings/OptionButton.h"

#include "EllowmarchHub/Kit/KeyboardFocus.h"
#include "EllowmarchHub/Kit/RoundedRect.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

OptionButton::OptionButton(int spacing, QMargins padding, QWidget* parent)
    : QAbstractButton(parent), row_(new QHBoxLayout(this))
{
    row_->setSpacing(spacing);
    row_->setContentsMargins(padding);
    setCursor(Qt::PointingHandCursor);
    // The button takes focus by the Tab key but not by a mouse click.
    setFocusPolicy(Qt::TabFocus);
    KeyboardFocus::watch();
}

void OptionButton::setLook(const Look& look)
{
    look_ = look;
    update();
}

void OptionButton::addContent(QWidget* widget, Qt::Alignment alignment)
{
    // Without this the child under the pointer would receive the press before the button does.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    row_->addWidget(widget, 0, alignment);
}

void OptionButton::addStretch()
{
    row_->addStretch(1);
}

// A content widget that changed its size (a key cap's new text) makes the button's own
// layout ask again; the layout the button sits in must ask the button again too.
bool OptionButton::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QAbstractButton::event(event);
}

void OptionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so the path moves in by half the border: a width of 1 gives
    // an inset of 0.5, and the outline stays within the widget instead of being cut at its edge.
    const double inset = look_.border ? look_.borderWidth / 2 : 0;
    const QPainterPath shape = RoundedRect::path(QRectF(rect()).adjusted(inset, inset, -inset, -inset), look_.radius);
    if (look_.fill)
        painter.fillPath(shape, look_.fill->resolved());
    if (look_.border) {
        QPen pen(look_.border->resolved(), look_.borderWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.strokePath(shape, pen);
    }
    if (KeyboardFocus::showsRing(*this)) {
        // Drawn last, above fill and border. The pen is 2 wide on a path inset by 1, so the ring
        // covers the outermost 2 units and is not clipped.
        QPen ring(ThemeColor::of(EllowmarchTheme::Role::primaryAccent, 0.6).resolved(), 2);
        painter.strokePath(RoundedRect::path(QRectF(rect()).adjusted(1, 1, -1, -1), look_.radius), ring);
    }
}

void OptionButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    emit hoveredChanged(true);
}

void OptionButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    emit hoveredChanged(false);
}
