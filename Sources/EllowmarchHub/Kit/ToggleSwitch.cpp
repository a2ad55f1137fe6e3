/*
 * A checkable button that paints itself from one position between 0 and 1, which sets both the
 * knob's place and the blend of the track's colour. The toggled signal aims the animation at the
 * new state, and each value it passes requests a repaint. At rest paintEvent reads isChecked
 * instead of the animation, so a state set while signals are blocked is still drawn in its place.
 */
#include "EllowmarchHub/Kit/ToggleSwitch.h"

#include "EllowmarchHub/Kit/KeyboardFocus.h"
#include "EllowmarchHub/Kit/RoundedRect.h"
#include "EllowmarchHub/Theme/EllowmarchTheme.h"
#include "EllowmarchHub/Theme/SystemColor.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    KeyboardFocus::watch();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    knob_.setDuration(150);
    knob_.setEasingCurve(QEasingCurve::InOutQuad);
    knob_.setStartValue(0.0);
    knob_.setEndValue(0.0);
    connect(&knob_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        knob_.stop();
        // Starting from the current value lets a flip in the middle of a slide turn back smoothly:
        // a knob at 0.6 on its way to 1 runs from 0.6 to 0.
        knob_.setStartValue(knob_.currentValue());
        knob_.setEndValue(on ? 1.0 : 0.0);
        // A hidden switch takes its new place at once.
        if (isVisible())
            knob_.start();
        else
            knob_.setCurrentTime(knob_.duration());
        update();
    });
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double position =
        knob_.state() == QAbstractAnimation::Running ? knob_.currentValue().toDouble() : (isChecked() ? 1.0 : 0.0);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;

    const Appearance appearance = EllowmarchTheme::currentAppearance();
    QColor off = appearance == Appearance::dark ? QColor(255, 255, 255, 38) : QColor(0, 0, 0, 28);
    QColor on = SystemColors::color(SystemColor::blue, appearance);
    if (!isEnabled())
        on.setAlphaF(0.5);
    // Alpha is blended like the other channels, so halfway through the slide the fill is the mean
    // of both colours.
    QColor fill = off;
    fill.setRedF(off.redF() + (on.redF() - off.redF()) * position);
    fill.setGreenF(off.greenF() + (on.greenF() - off.greenF()) * position);
    fill.setBlueF(off.blueF() + (on.blueF() - off.blueF()) * position);
    fill.setAlphaF(off.alphaF() + (on.alphaF() - off.alphaF()) * position);
    painter.fillPath(RoundedRect::path(track, radius), fill);

    const double inset = 2;
    const double diameter = track.height() - 2 * inset;
    // At the hinted 38 x 22 the track is 37 x 21 and the knob 17 wide. It travels 37 - 4 - 17 =
    // 16, from 2.5 when off to 18.5 when on.
    const double left = track.left() + inset + (track.width() - 2 * inset - diameter) * position;
    const QRectF knob(left, track.top() + inset, diameter, diameter);
    painter.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
    painter.setBrush(isEnabled() ? QColor(Qt::white) : QColor(235, 235, 235));
    painter.drawEllipse(knob);
    if (KeyboardFocus::showsRing(*this)) {
        QColor ring = on;
        ring.setAlphaF(0.5);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(RoundedRect::insetOutline(rect(), radius, 2));
    }
}
