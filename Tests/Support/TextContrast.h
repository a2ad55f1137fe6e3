#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

// How well a text stands out from what lies behind it, as the contrast ratio of the Web
// Content Accessibility Guidelines: 1 for the same colour, 21 for black on white.
namespace TextContrast {

double ratio(const QColor& first, const QColor& second);
// From 0 for black to 1 for white.
double luminance(const QColor& colour);

// The colour that most of `area` of a rendered picture shows.
QColor background(const QImage& image, const QRect& area);
// The text drawn in `area` against its background: the pixel that stands out most from the
// background is taken for the text. 1 when the area shows one colour only.
double rendered(const QImage& image, const QRect& area);

} // namespace TextContrast
