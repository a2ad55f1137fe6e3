/*
 * Measures and paints a text through one method, lines, which decides the breaks for both, so the
 * height from heightForWidth is the height paintEvent fills at the same width. Nothing is cached:
 * each call lays the text out again from the current fields. Setters that can affect the size go
 * through changed; colour and alignment only repaint.
 */
#include "EllowmarchHub/Kit/TextLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

TextLabel::TextLabel(QString text, QFont font, ThemeColor colour, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), font_(std::move(font)), colour_(colour)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TextLabel::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    changed();
}

void TextLabel::setColor(const ThemeColor& colour)
{
    if (colour == colour_)
        return;
    colour_ = colour;
    update();
}

void TextLabel::setFont(const QFont& font)
{
    font_ = font;
    changed();
}

void TextLabel::setWordWrap(bool wrap)
{
    wrap_ = wrap;
    // A fixed height would hold a wrapping label to the one line of its size hint.
    QSizePolicy policy = sizePolicy();
    policy.setVerticalPolicy(wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    changed();
}

void TextLabel::setExtraLineSpacing(double spacing)
{
    extraLineSpacing_ = spacing;
    changed();
}

void TextLabel::setMaximumLineCount(int lines)
{
    maximumLines_ = lines;
    changed();
}

void TextLabel::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void TextLabel::changed()
{
    // Both calls are needed: a layout that arrives at the same size as before would not repaint
    // the new text by itself.
    updateGeometry();
    update();
}

double TextLabel::lineHeight() const
{
    return QFontMetricsF(font_).height();
}

std::vector<TextLabel::Line> TextLabel::lines(double width) const
{
    std::vector<Line> result;
    const QFontMetricsF metrics(font_);
    // Without wrapping, the width and the line limit play no part: the text stays one line at its
    // full advance and may run past the widget.
    if (!wrap_) {
        result.push_back({text_, 0, metrics.horizontalAdvance(text_)});
        return result;
    }
    // A text layout breaks lines at the Unicode line separator, not at a line feed.
    const QString text = QString(text_).replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double top = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With a limit of 3 this holds once two lines are stored. simplified() turns line
        // separators in the rest into spaces, so later paragraphs join this line, and elidedText
        // leaves the rest as it is if it fits.
        if (maximumLines_ > 0 && static_cast<int>(result.size()) == maximumLines_ - 1) {
            // The last line allowed takes the rest of the text, cut short with an ellipsis.
            const QString rest = text.mid(line.textStart()).simplified();
            const QString elided = metrics.elidedText(rest, Qt::ElideRight, width);
            result.push_back({elided, top, metrics.horizontalAdvance(elided)});
            break;
        }
        // trimmed() drops the space or separator at which the line was broken.
        const QString part = text.mid(line.textStart(), line.textLength()).trimmed();
        result.push_back({part, top, line.naturalTextWidth()});
        top += lineHeight() + extraLineSpacing_;
    }
    layout.endLayout();
    return result;
}

QSize TextLabel::sizeHint() const
{
    const QFontMetricsF metrics(font_);
    double width = 0;
    for (const QString& paragraph : text_.split(QLatin1Char('\n')))
        width = std::max(width, metrics.horizontalAdvance(paragraph));
    // Rounded up, so that the widest paragraph does not wrap for want of a fraction of a pixel.
    const int w = static_cast<int>(std::ceil(width));
    return {w, wrap_ ? heightForWidth(w) : static_cast<int>(std::ceil(lineHeight()))};
}

QSize TextLabel::minimumSizeHint() const
{
    if (!wrap_)
        return sizeHint();
    // Four line heights are the most a wrapping label insists on: with 16 pixel lines a long text
    // can shrink to 64, while a text 40 wide keeps 40.
    return {std::min(sizeHint().width(), static_cast<int>(std::ceil(lineHeight() * 4))),
            static_cast<int>(std::ceil(lineHeight()))};
}

int TextLabel::heightForWidth(int width) const
{
    const std::vector<Line> laidOut = lines(width);
    if (laidOut.empty())
        return static_cast<int>(std::ceil(lineHeight()));
    // The last top already includes the spacing above it: three lines of 16 with 4 extra have tops
    // 0, 20 and 40, and need 56.
    return static_cast<int>(std::ceil(laidOut.back().top + lineHeight()));
}

void TextLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font_);
    painter.setPen(colour_.resolved());
    const std::vector<Line> laidOut = lines(width());
    const double textHeight = laidOut.empty() ? 0 : laidOut.back().top + lineHeight();
    // Top alignment keeps 0. Text taller than the widget gets a negative top when centred: 36 in a
    // height of 20 starts at -8 and loses as much above as below.
    double top = 0;
    if (alignment_ & Qt::AlignVCenter)
        top = (height() - textHeight) / 2;
    else if (alignment_ & Qt::AlignBottom)
        top = height() - textHeight;
    // drawText at a point takes the baseline, not the top of the line, so the ascent is added to
    // each line's top.
    const double ascent = QFontMetricsF(font_).ascent();
    for (const Line& line : laidOut) {
        double left = 0;
        if (alignment_ & Qt::AlignHCenter)
            left = (width() - line.width) / 2;
        else if (alignment_ & Qt::AlignRight)
            left = width() - line.width;
        painter.drawText(QPointF(left, top + line.top + ascent), line.text);
    }
}
