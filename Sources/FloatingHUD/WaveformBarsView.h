#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <array>

class QPainter;

// Five level bars, the middle one the tallest, in a frame 18 points high.
namespace WaveformBarsView {

inline constexpr std::array<double, 5> multipliers = {0.5, 0.9, 1.6, 1.0, 0.5};
inline constexpr double barWidth = 3;
inline constexpr double barSpacing = 2.5;
inline constexpr double minimumBarHeight = 3.5;
inline constexpr double frameHeight = 18;

using Heights = std::array<double, multipliers.size()>;

// level × 38 × multiplier + 3.5, kept within 3.5...18.
double barHeight(float level, size_t bar);
Heights barHeights(float level);
QSizeF size();

// Bars vertically centred in `frame`, shaded from `primary` at 95 % to 55 % downwards.
void paint(QPainter& painter, const QRectF& frame, const Heights& heights, const QColor& primary);

} // namespace WaveformBarsView
