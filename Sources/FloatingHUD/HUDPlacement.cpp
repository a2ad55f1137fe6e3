/*
 * Works out the panel's pixel rectangle from plain values, without touching a window. The size
 * comes first: frame takes it as given and does not apply the minimum itself, because the position
 * depends on it.
 */
#include "FloatingHUD/HUDPlacement.h"

#include <algorithm>
#include <cmath>

namespace HUDPlacement {
namespace {

bool lies(double value, int start, int length)
{
    return value >= start && value <= start + length;
}

bool liesOn(const QRect& frame, QPointF point)
{
    return lies(point.x(), frame.x(), frame.width()) && lies(point.y(), frame.y(), frame.height());
}

} // namespace

QSize panelSize(QSizeF fittingSize)
{
    // Rounding up keeps fractional content from being cut off: 120.2 by 30.5 becomes 121 by 31,
    // and the height is then raised to 34.
    return {std::max(static_cast<int>(std::ceil(fittingSize.width())), minimumWidth),
            std::max(static_cast<int>(std::ceil(fittingSize.height())), minimumHeight)};
}

QRect frame(const HUDScreen& screen, QSize size, std::optional<QPointF> saved)
{
    const QRect& visible = screen.visibleFrame;
    // Added up by hand because QRect::right() and bottom() give the last pixel, one less than the
    // edge meant here.
    const double visibleRight = visible.x() + visible.width();
    const double visibleBottom = visible.y() + visible.height();
    double x = 0;
    double y = 0;
    if (saved && liesOn(screen.frame, *saved)) {
        x = std::min(std::max(saved->x(), visible.x() + edgeMargin), visibleRight - size.width() - edgeMargin);
        y = std::max(std::min(saved->y(), visibleBottom - size.height() - edgeMargin), visible.y() + edgeMargin);
    } else {
        const double screenBottom = screen.frame.y() + screen.frame.height();
        x = visible.x() + (visible.width() - size.width()) * 0.5;
        // With a visible bottom of 1040 on a screen ending at 1080, a panel 34 high gets y = 1040
        // - 55 - 34 = 951.
        y = std::min(visibleBottom, screenBottom) - bottomDistance - size.height();
    }
    return {QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))), size};
}

} // namespace HUDPlacement
