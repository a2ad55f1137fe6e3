#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// The symbols of the program's windows, named as the designs name them ("trash",
// "mic.fill", "exclamationmark.triangle.fill") and drawn from the desktop's Material icon
// font, so they are tinted like text and sharp at every size. A symbol's size is that of
// the text it stands beside; unknown names draw nothing.
namespace SymbolIcon {

// The font file, installed with the system package fonts-material-design-icons-iconfont.
inline constexpr const char* fontFile =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

bool contains(const QString& name);
// The character that draws the symbol in font(); empty for an unknown name.
QString glyph(const QString& name);
// The symbol font for symbols beside text of `pixelSize`; a default font when the font
// file is missing.
QFont font(double pixelSize);
bool isFontAvailable();

// The square a symbol takes beside text of `pixelSize`.
double extent(double pixelSize);
// Centred in `frame`.
void paint(QPainter& painter, const QString& name, const QRectF& frame, double pixelSize, const QColor& colour);

} // namespace SymbolIcon
