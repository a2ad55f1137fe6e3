/*
 * Shows one symbol by handing its name, size and resolved colour to SymbolIcon::paint on each
 * repaint. A new symbol or colour only repaints, since neither affects sizeHint, while a new frame
 * size makes the surrounding layout measure again.
 */
#include "EllowmarchHub/Kit/SymbolLabel.h"

#include "EllowmarchHub/Kit/SymbolIcon.h"

#include <QPainter>
#include <cmath>

SymbolLabel::SymbolLabel(QString symbol, double pixelSize, ThemeColor colour, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), pixelSize_(pixelSize), colour_(colour)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolLabel::setSymbol(const QString& symbol)
{
    if (symbol == symbol_)
        return;
    symbol_ = symbol;
    update();
}

void SymbolLabel::setColor(const ThemeColor& colour)
{
    if (colour == colour_)
        return;
    colour_ = colour;
    update();
}

void SymbolLabel::setFrameSize(QSize size)
{
    frameSize_ = size;
    updateGeometry();
}

QSize SymbolLabel::sizeHint() const
{
    // For 13 pixel text the extent is round(15.6) = 16. An unset frame size is -1 by -1, giving 16
    // x 16; a frame of 24 x 0 gives 24 x 16.
    const int side = static_cast<int>(std::ceil(SymbolIcon::extent(pixelSize_)));
    return {frameSize_.width() > 0 ? frameSize_.width() : side, frameSize_.height() > 0 ? frameSize_.height() : side};
}

void SymbolLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    SymbolIcon::paint(painter, symbol_, rect(), pixelSize_, colour_.resolved());
}
