/*
 * Computes the bars' heights from an audio level and paints them. HUDView eases the heights
 * between the two steps, so paint() takes them ready-made and knows nothing of the level.
 */
#include "FloatingHUD/WaveformBarsView.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

namespace WaveformBarsView {
namespace {

constexpr double levelScale = 38;
constexpr double cornerRadius = 1.5;

QColor faded(QColor colour, double opacity)
{
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

} // namespace

double barHeight(float level, size_t bar)
{
    // Silence gives the minimum height. A level of 0.5 with a multiplier of 1 adds 19 to it, and
    // the frame's height caps the result.
    return std::clamp(static_cast<double>(level) * levelScale * multipliers[bar] + minimumBarHeight, minimumBarHeight,
                      frameHeight);
}

Heights barHeights(float level)
{
    Heights heights{};
    for (size_t bar = 0; bar < heights.size(); ++bar)
        heights[bar] = barHeight(level, bar);
    return heights;
}

QSizeF size()
{
    return {multipliers.size() * barWidth + (multipliers.size() - 1) * barSpacing, frameHeight};
}

void paint(QPainter& painter, const QRectF& frame, const Heights& heights, const QColor& primary)
{
    painter.setPen(Qt::NoPen);
    for (size_t bar = 0; bar < heights.size(); ++bar) {
        const double height = heights[bar];
        // Centred vertically, so a bar grows upwards and downwards alike.
        const QRectF rect(frame.left() + bar * (barWidth + barSpacing), frame.center().y() - height / 2, barWidth,
                          height);
        // The gradient spans this bar alone, so short and tall bars fade over the same range.
        QLinearGradient shade(rect.topLeft(), rect.bottomLeft());
        shade.setColorAt(0, faded(primary, 0.95));
        shade.setColorAt(1, faded(primary, 0.55));
        painter.setBrush(shade);
        painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
    }
}

} // namespace WaveformBarsView
