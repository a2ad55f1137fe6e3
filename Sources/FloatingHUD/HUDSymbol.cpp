/*
 * Draws the panel's small glyphs as vector shapes whose measures are fractions of their box, so
 * they scale with the point size. The same size function serves layout and painting, which keeps
 * the room reserved for a glyph equal to what is drawn. Three glyphs are a single filled path; the
 * documents are stroked outlines and need a clip, so they take a separate route.
 */
#include "FloatingHUD/HUDSymbol.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace HUDSymbols {
namespace {

// Glyph sizes relative to the point size, close to the system's symbol font.
constexpr double circleScale = 1.0;
constexpr double stopScale = 0.86;
constexpr double documentsWidthScale = 1.08;
constexpr double documentsHeightScale = 1.2;

// Turns a line into the area its pen would cover, so that it can be subtracted from or united with
// other shapes.
QPainterPath stroked(const QPainterPath& path, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

QPainterPath circle(const QRectF& box)
{
    QPainterPath path;
    path.addEllipse(box);
    return path;
}

QPainterPath checkmarkCircle(const QRectF& box)
{
    const double d = box.width();
    QPainterPath check;
    check.moveTo(box.left() + d * 0.29, box.top() + d * 0.52);
    check.lineTo(box.left() + d * 0.44, box.top() + d * 0.67);
    check.lineTo(box.left() + d * 0.72, box.top() + d * 0.35);
    // The tick is cut out of the disc, so whatever lies behind the glyph shows through it.
    return circle(box).subtracted(stroked(check, d * 0.12));
}

QPainterPath exclamationCircle(const QRectF& box)
{
    const double d = box.width();
    QPainterPath bar;
    bar.moveTo(box.center().x(), box.top() + d * 0.25);
    bar.lineTo(box.center().x(), box.top() + d * 0.56);
    QPainterPath mark = stroked(bar, d * 0.12);
    // The bar's round end reaches 0.56 + 0.06 = 0.62 of the height and the dot starts at 0.73 -
    // 0.075 = 0.655, so the two stay apart. An overlap would matter, as a path's default odd-even
    // fill leaves doubly covered areas empty.
    mark.addEllipse(QPointF(box.center().x(), box.top() + d * 0.73), d * 0.075, d * 0.075);
    return circle(box).subtracted(mark);
}

QPainterPath stop(const QRectF& box)
{
    QPainterPath path;
    path.addRoundedRect(box, box.width() * 0.18, box.width() * 0.18);
    return path;
}

void paintDocuments(QPainter& painter, const QRectF& box, double pointSize, const QColor& colour)
{
    // Point size 12 gives a line of 1.32; the lower limit keeps small glyphs from getting lines
    // thinner than 1.
    const double line = std::max(1.0, pointSize * 0.11);
    const QSizeF sheet(box.width() * 0.7, box.height() * 0.74);
    const double radius = sheet.width() * 0.18;
    // Both sheets are moved inwards by half a line, so that their strokes end at the box's edges.
    const QRectF back(box.topRight() - QPointF(sheet.width(), 0) + QPointF(-line / 2, line / 2), sheet);
    const QRectF front(box.bottomLeft() - QPointF(0, sheet.height()) + QPointF(line / 2, -line / 2), sheet);
    QPainterPath frontPath;
    frontPath.addRoundedRect(front, radius, radius);
    QPainterPath backPath;
    backPath.addRoundedRect(back, radius, radius);
    // The back sheet shows only where the front one does not cover it.
    const QPainterPath frontArea = stroked(frontPath, line * 3).united(frontPath);
    painter.save();
    painter.setPen(QPen(colour, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    QPainterPath area;
    area.addRect(box.adjusted(-line, -line, line, line));
    // The front area reaches 1.5 lines beyond the front sheet's outline, and that sheet's own
    // stroke covers half a line of it, which leaves a gap one line wide between the sheets.
    painter.setClipPath(area.subtracted(frontArea));
    painter.drawPath(backPath);
    // The clip leaves out the front sheet's own area, so it must be off before that sheet is
    // drawn.
    painter.setClipping(false);
    painter.drawPath(frontPath);
    painter.restore();
}

} // namespace

QSizeF size(HUDSymbol symbol, double pointSize)
{
    switch (symbol) {
    case HUDSymbol::checkmarkCircle:
    case HUDSymbol::exclamationCircle: return {pointSize * circleScale, pointSize * circleScale};
    case HUDSymbol::stop: return {pointSize * stopScale, pointSize * stopScale};
    case HUDSymbol::documents: return {pointSize * documentsWidthScale, pointSize * documentsHeightScale};
    }
    return {};
}

void paint(QPainter& painter, HUDSymbol symbol, const QRectF& frame, double pointSize, const QColor& colour)
{
    QRectF box(QPointF(), size(symbol, pointSize));
    // The box comes from the point size and the frame only gives the centre: a stop glyph of size
    // 7 is 6.02 wide in the middle of a 16 wide button.
    box.moveCenter(frame.center());
    if (symbol == HUDSymbol::documents) {
        paintDocuments(painter, box, pointSize, colour);
        return;
    }
    // Stop is the fallback of this chain, so a newly added symbol is drawn as a stop until it gets
    // a branch here.
    QPainterPath path;
    if (symbol == HUDSymbol::checkmarkCircle)
        path = checkmarkCircle(box);
    else if (symbol == HUDSymbol::exclamationCircle)
        path = exclamationCircle(box);
    else
        path = stop(box);
    painter.fillPath(path, colour);
}

} // namespace HUDSymbols
