/*
 * Measures and paints a symbol and a text as one centred group. The size hint and the painting
 * share contentSize(), so the room asked for matches what is drawn. The focus ring depends on the
 * program-wide record of key and mouse presses, which the constructor starts.
 */
#include "EllowmarchHub/Kit/SymbolButton.h"

#include "EllowmarchHub/Kit/KeyboardFocus.h"
#include "EllowmarchHub/Kit/RoundedRect.h"
#include "EllowmarchHub/Kit/SymbolIcon.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

SymbolButton::SymbolButton(const QString& text, Look look, QWidget* parent) : QAbstractButton(parent), look_(look)
{
    setText(text);
    setFocusPolicy(Qt::TabFocus);
    KeyboardFocus::watch();
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolButton::setLook(const Look& look)
{
    look_ = look;
    // A new symbol, font or padding changes the size hint, so the layout must ask again.
    updateGeometry();
    update();
}

double SymbolButton::symbolExtent() const
{
    return look_.symbol.isEmpty() ? 0 : SymbolIcon::extent(look_.symbolSize);
}

// A missing symbol or text counts as 0, and the gap counts only between the two: a symbol 12 wide,
// a gap of 4 and a text 50 wide make 66.
QSizeF SymbolButton::contentSize() const
{
    const QFontMetricsF metrics(look_.font);
    const double textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const double textHeight = text().isEmpty() ? 0 : metrics.height();
    const double gap = (text().isEmpty() || look_.symbol.isEmpty()) ? 0 : look_.spacing;
    return {symbolExtent() + gap + textWidth, std::max(symbolExtent(), textHeight)};
}

QSize SymbolButton::sizeHint() const
{
    // Padding goes on both sides, so a content width of 66 with 8 each gives 82; fractions round
    // up so nothing is cut off.
    const QSizeF content = contentSize();
    return {static_cast<int>(std::ceil(content.width() + 2 * look_.horizontalPadding)),
            static_cast<int>(std::ceil(content.height() + 2 * look_.verticalPadding))};
}

void SymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QPainterPath shape = RoundedRect::path(rect(), look_.radius);
    if (look_.background)
        painter.fillPath(shape, look_.background->resolved());
    if (KeyboardFocus::showsRing(*this)) {
        QColor ring = EllowmarchTheme::primaryAccent();
        ring.setAlphaF(0.6);
        // Inset by half its width of 2, so the whole ring lies within the button, where painting
        // is not clipped.
        painter.strokePath(RoundedRect::insetOutline(rect(), look_.radius, 2), QPen(ring, 2));
    }

    const QSizeF content = contentSize();
    // The left edge of the next piece: drawSymbol and drawText each move it on, so the order of
    // the calls below is the order on screen.
    double x = (width() - content.width()) / 2;
    const double centreY = height() / 2.0;
    const QColor textColour = look_.foreground.resolved();
    // Without a colour of its own the symbol takes the text's.
    const QColor symbolColour = look_.symbolForeground.value_or(look_.foreground).resolved();
    const double extent = symbolExtent();
    const auto drawSymbol = [&] {
        SymbolIcon::paint(painter, look_.symbol, QRectF(x, centreY - extent / 2, extent, extent), look_.symbolSize,
                          symbolColour);
        x += extent + (text().isEmpty() ? 0 : look_.spacing);
    };
    const auto drawText = [&] {
        const QFontMetricsF metrics(look_.font);
        painter.setFont(look_.font);
        painter.setPen(textColour);
        // A point given to drawText is the baseline: with centreY 12, height 16 and ascent 12 it
        // lies at 12 - 8 + 12 = 16, which centres the line.
        painter.drawText(QPointF(x, centreY - metrics.height() / 2 + metrics.ascent()), text());
        x += metrics.horizontalAdvance(text()) + (look_.symbol.isEmpty() ? 0 : look_.spacing);
    };
    // This test and the last one exclude each other, so the symbol is drawn once at most, before
    // or after the text.
    if (!look_.symbol.isEmpty() && !look_.symbolAfterText)
        drawSymbol();
    if (!text().isEmpty())
        drawText();
    if (!look_.symbol.isEmpty() && look_.symbolAfterText)
        drawSymbol();
}
