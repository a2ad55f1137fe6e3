#include "EllowmarchHub/Theme/HubFont.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace HubFont {

QFont system(double pixelSize, QFont::Weight weight, Design design)
{
    QFont font =
        design == Design::monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QGuiApplication::font();
    // Pixel sizes are whole numbers; a half size (11.5, 13.5) rounds up.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(weight);
    return font;
}

// clang-format off
QFont title2() { return system(17); }
QFont title3() { return system(15); }
QFont headline() { return system(13, QFont::DemiBold); }
QFont body() { return system(13); }
QFont callout() { return system(12); }
QFont subheadline() { return system(11); }
QFont caption() { return system(10); }
// clang-format on

} // namespace HubFont
