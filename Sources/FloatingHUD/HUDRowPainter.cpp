/*
 * Draws a finished row back to front: the capsule if the row has one, then each part in order, by
 * its kind. Positions and sizes come from the row, while colours of the appearance, moving values
 * and the pressed button come from the look, so the same two inputs describe the picture fully.
 * Nothing is remembered between calls, and the painter's state is saved and restored around the
 * whole row and around each part.
 */
#include "FloatingHUD/HUDRowPainter.h"

#include "FloatingHUD/BreathingIndicator.h"
#include "FloatingHUD/HUDSymbol.h"
#include "FloatingHUD/SoftShadow.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace HUDRowPainter {
namespace {

using Kind = HUDRowPart::Kind;

constexpr double borderWidth = 0.75;
constexpr double shadowOpacity = 0.18;
constexpr double shadowRadius = 12;
constexpr QPointF shadowOffset(0, 6);
constexpr double dotShadowRadius = 4;
constexpr QPointF dotShadowOffset(0, 2);
constexpr double dotCoreDiameter = 4.5;
constexpr double copyButtonRadius = 5;
constexpr double pressedOpacity = 0.6;

// The system's circular progress indicator is 32 points; the panel shows it at 0.65.
constexpr double spinnerDiameter = 32 * 0.65;
constexpr int spinnerSpokes = 8;

// Scales the alpha the colour already has: a colour at 0.5 with opacity 0.2 ends at 0.1.
QColor withOpacity(QColor colour, double opacity)
{
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

QRectF inset(const QRectF& rect, double by)
{
    return rect.adjusted(by, by, -by, -by);
}

void paintCapsule(QPainter& painter, const QRectF& capsule, const HUDRowLook& look)
{
    QPainterPath shape;
    // A radius of half the height makes the ends full half circles.
    shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    // The shadow has to come before the fill, which is then painted over it.
    if (look.translucent)
        SoftShadow::paint(painter, shape, shadowRadius, shadowOffset, withOpacity(Qt::black, shadowOpacity));
    painter.fillPath(shape, material(look.dark, look.translucent));

    // The hairline lies inside the outline.
    const QRectF inner = inset(capsule, borderWidth / 2);
    QLinearGradient border(inner.topLeft(), inner.bottomRight());
    border.setColorAt(0, withOpacity(Qt::white, 0.22));
    border.setColorAt(1, withOpacity(Qt::white, 0.06));
    painter.setPen(QPen(QBrush(border), borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);

    // Without a compositor the window ends at the outline, where no shadow can set the capsule
    // off from a light window beneath; an edge in the shadow's colour does that instead.
    if (!look.translucent)
        painter.strokePath(shape, QPen(withOpacity(Qt::black, shadowOpacity), 2));
}

void paintSpinner(QPainter& painter, const QRectF& frame, const HUDRowLook& look)
{
    // Phase 0.5 makes spoke 4 the leading one. The remainder brings a phase of exactly 1 back to
    // spoke 0.
    const int leading = static_cast<int>(look.spinnerPhase * spinnerSpokes) % spinnerSpokes;
    const double outer = spinnerDiameter / 2;
    const double inner = outer * 0.5;
    painter.save();
    // Drawn around the centre and not fitted to the frame: the spinner is 20.8 across, so it
    // reaches 3.4 beyond a frame 14 wide on each side.
    painter.translate(frame.center());
    for (int spoke = 0; spoke < spinnerSpokes; ++spoke) {
        // The leading spoke is darkest; those behind it fade.
        const int behind = (leading - spoke + spinnerSpokes) % spinnerSpokes;
        // Opacity runs from 0.85 for the leading spoke to 0.25 for the one seven behind. Adding
        // the spoke count above keeps the remainder from going negative: leading 1 and spoke 3
        // give 6.
        const double opacity = 0.85 - 0.6 * behind / (spinnerSpokes - 1);
        const double angle = 2 * std::numbers::pi * spoke / spinnerSpokes;
        // Spoke 0 points up and spoke 2 points right, since y grows downwards; a rising phase
        // therefore turns the spinner clockwise.
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.setPen(QPen(withOpacity(look.primary, opacity), outer * 0.24, Qt::SolidLine, Qt::RoundCap));
        // The line stops 12% short of the outer radius because the round cap of a pen 24% wide
        // adds just that much.
        painter.drawLine(direction * inner, direction * (outer - outer * 0.12));
    }
    painter.restore();
}

void paintDot(QPainter& painter, const QRectF& frame, const HUDRowLook& look)
{
    QPainterPath circle;
    circle.addEllipse(frame);
    if (look.translucent)
        SoftShadow::paint(painter, circle, dotShadowRadius, dotShadowOffset, withOpacity(Qt::black, shadowOpacity));
    painter.fillPath(circle, material(look.dark, look.translucent));
    painter.setPen(QPen(withOpacity(look.primary, 0.2), borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(inset(frame, borderWidth / 2));
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(look.primary, 0.75));
    // This overload takes radii, hence the halves.
    painter.drawEllipse(frame.center(), dotCoreDiameter / 2, dotCoreDiameter / 2);
}

void paintPart(QPainter& painter, const HUDRowPart& part, const HUDRowLook& look)
{
    // Resolved for every kind, but the bars, the spinner and the dot ignore it and work from the
    // look's primary colour.
    const QColor colour = part.colour.resolved(look.primary, look.dark);
    switch (part.kind) {
    case Kind::breathingIndicator:
        BreathingIndicator::paint(painter, part.frame.center(), colour, look.haloDiameter, look.haloOpacity);
        break;
    case Kind::waveformBars: WaveformBarsView::paint(painter, part.frame, look.barHeights, look.primary); break;
    case Kind::stopButton:
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(part.frame);
        HUDSymbols::paint(painter, part.symbol, part.frame, part.pointSize, Qt::white);
        break;
    case Kind::spinner: paintSpinner(painter, part.frame, look); break;
    case Kind::symbol: HUDSymbols::paint(painter, part.symbol, part.frame, part.pointSize, colour); break;
    case Kind::text:
        painter.setFont(part.font);
        painter.setPen(colour);
        // The frame was measured with these same flags, so the text starts exactly at its corner.
        painter.drawText(part.frame, Qt::AlignLeft | Qt::AlignTop, part.text);
        break;
    case Kind::copyButton:
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(part.frame, copyButtonRadius, copyButtonRadius);
        painter.setFont(part.font);
        // The part's own colour is already used up as the background, so the label takes the
        // primary colour.
        painter.setPen(look.primary);
        painter.drawText(part.frame, Qt::AlignCenter, part.text);
        break;
    case Kind::dotButton: paintDot(painter, part.frame, look); break;
    }
}

} // namespace

void paint(QPainter& painter, const HUDRow& row, QPointF origin, const HUDRowLook& look)
{
    painter.save();
    painter.translate(origin);
    // Everything below is drawn relative to the row's corner, which is why part frames can be used
    // unchanged.
    painter.setOpacity(look.opacity);
    if (row.inCapsule)
        paintCapsule(painter, QRectF(QPointF(), row.size), look);
    for (const HUDRowPart& part : row.parts) {
        painter.save();
        // With no button pressed the optional is empty and equals no kind. setOpacity replaces the
        // earlier value instead of multiplying it, so the row's fade must be included: 0.5 during
        // a fade gives 0.3 for the pressed part. The capsule keeps the plain row opacity.
        if (look.pressed == part.kind)
            painter.setOpacity(look.opacity * pressedOpacity);
        paintPart(painter, part, look);
        painter.restore();
    }
    painter.restore();
}

QColor material(bool dark, bool translucent)
{
    // The colour channels depend on the appearance alone; translucency changes only the alpha.
    QColor colour = dark ? QColor(38, 38, 40) : QColor(246, 246, 246);
    colour.setAlphaF(translucent ? 0.86f : 1.0f);
    return colour;
}

} // namespace HUDRowPainter
