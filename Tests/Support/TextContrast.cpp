#include "Support/TextContrast.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace TextContrast {
namespace {

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QHash<QRgb, int> colourCounts(const QImage& image, const QRect& area)
{
    const QRect inside = area.intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    }
    return counts;
}

QRgb mostCommon(const QHash<QRgb, int>& counts)
{
    return std::max_element(counts.keyValueBegin(), counts.keyValueEnd(),
                            [](auto a, auto b) { return a.second < b.second; })
        ->first;
}

} // namespace

double luminance(const QColor& colour)
{
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double ratio(const QColor& first, const QColor& second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor background(const QImage& image, const QRect& area)
{
    const QHash<QRgb, int> counts = colourCounts(image, area);
    return counts.isEmpty() ? QColor() : QColor(mostCommon(counts));
}

double rendered(const QImage& image, const QRect& area)
{
    const QHash<QRgb, int> counts = colourCounts(image, area);
    if (counts.isEmpty())
        return 1;
    const QColor behind(mostCommon(counts));
    double best = 1;
    for (auto colour = counts.keyBegin(); colour != counts.keyEnd(); ++colour)
        best = std::max(best, ratio(behind, QColor(*colour)));
    return best;
}

} // namespace TextContrast
