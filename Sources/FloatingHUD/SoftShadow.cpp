/*
 * Draws a shape's shadow in three stages. The shape is filled into an alpha mask in device pixels,
 * the mask is blurred by repeated box passes, and a plain image of the colour is cut down to it
 * and drawn at the offset.
 */
#include "FloatingHUD/SoftShadow.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <vector>

namespace SoftShadow {
namespace {

// One pass of a running-sum box blur over the alpha channel, along rows or columns.
void boxBlur(QImage& image, int reach, bool alongRows)
{
    const int lines = alongRows ? image.height() : image.width();
    const int length = alongRows ? image.width() : image.height();
    const int window = 2 * reach + 1;
    // The line is copied first, because results are written in place and the running sum still
    // needs the unblurred values.
    std::vector<int> source(length);
    for (int line = 0; line < lines; ++line) {
        const auto at = [&](int i) -> uchar& { return alongRows ? image.scanLine(line)[i] : image.scanLine(i)[line]; };
        for (int i = 0; i < length; ++i)
            source[i] = at(i);
        int sum = 0;
        for (int i = -reach; i <= reach; ++i)
            sum += (i >= 0 && i < length) ? source[i] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = static_cast<uchar>(sum / window);
            const int entering = i + reach + 1;
            const int leaving = i - reach;
            sum += (entering < length ? source[entering] : 0) - (leaving >= 0 ? source[leaving] : 0);
        }
    }
}

} // namespace

void paint(QPainter& painter, const QPainterPath& shape, double radius, QPointF offset, const QColor& colour)
{
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Grown by the radius on each side to give the blur room to spread.
    const QRectF area = shape.boundingRect().adjusted(-radius, -radius, radius, radius);
    QImage mask(std::ceil(area.width() * scale), std::ceil(area.height() * scale), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter shapePainter(&mask);
        shapePainter.setRenderHint(QPainter::Antialiasing);
        shapePainter.scale(scale, scale);
        shapePainter.translate(-area.topLeft());
        shapePainter.fillPath(shape, Qt::black);
    }
    // Three box passes of this reach come close to a Gaussian whose deviation is half the radius.
    const int reach = std::max(1, static_cast<int>(std::lround(radius * scale / 2)));
    // A radius of 8 at scale 2 gives a reach of 8 and a window of 17 pixels; three passes then
    // deviate by about 8.5 pixels, close to half of the 16.
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(mask, reach, true);
        boxBlur(mask, reach, false);
    }
    QImage shadow(mask.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(colour);
    {
        QPainter tint(&shadow);
        // Multiplies the colour by the mask's alpha, so a half-transparent colour stays half as
        // strong throughout.
        tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        tint.drawImage(0, 0, mask);
    }
    shadow.setDevicePixelRatio(scale);
    painter.drawImage(area.topLeft() + offset, shadow);
}

} // namespace SoftShadow
