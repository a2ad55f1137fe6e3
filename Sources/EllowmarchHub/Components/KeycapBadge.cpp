/*
 * Draws a key's cap in three layers: the face, the text and the outline. The constructor fixes the
 * font and the text size, while the key's text and the highlight can change later. The setters
 * ignore an unchanged value and otherwise ask for a new layout, a repaint or both. The size hint
 * is computed from the current text each time, so nothing cached can go stale.
 */
#include "EllowmarchHub/Components/KeycapBadge.h"

#include "EllowmarchHub/Kit/DropShadow.h"
#include "EllowmarchHub/Kit/RoundedRect.h"
#include "EllowmarchHub/Theme/EllowmarchTheme.h"
#include "EllowmarchHub/Theme/HubFont.h"
#include "EllowmarchHub/Theme/SystemColor.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>

namespace {

// Shared by the face and the outline, so that the two follow the same curve.
constexpr double cornerRadius = 6;

QColor black(double alpha)
{
    return QColor::fromRgbF(0, 0, 0, alpha);
}

QColor white(double alpha)
{
    return QColor::fromRgbF(1, 1, 1, alpha);
}

} // namespace

KeycapBadge::KeycapBadge(QString keyText, double size, bool isHighlighted, QWidget* parent)
    : QWidget(parent),
      keyText_(std::move(keyText)),
      size_(size),
      isHighlighted_(isHighlighted),
      font_(HubFont::system(size, QFont::DemiBold, HubFont::Design::rounded))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    DropShadow::apply(*this, 0.08, 2, {0, 1.5});
}

void KeycapBadge::setKeyText(const QString& text)
{
    if (text == keyText_)
        return;
    keyText_ = text;
    // A new text changes the ideal width, so the parent layout has to ask for the size hint again.
    updateGeometry();
    update();
}

void KeycapBadge::setHighlighted(bool highlighted)
{
    if (highlighted == isHighlighted_)
        return;
    isHighlighted_ = highlighted;
    // The highlight changes colours alone; the size stays, so a repaint is enough.
    update();
}

QSizeF KeycapBadge::idealSize() const
{
    const QFontMetricsF metrics(font_);
    // At size 13 the paddings add 18.2 to the text's width and 9.1 to the font's height.
    return {metrics.horizontalAdvance(keyText_) + 2 * 0.7 * size_, metrics.height() + 2 * 0.35 * size_};
}

QSize KeycapBadge::sizeHint() const
{
    const QSizeF ideal = idealSize();
    return {static_cast<int>(std::ceil(ideal.width())), static_cast<int>(std::ceil(ideal.height()))};
}

void KeycapBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF bounds = rect();
    const QPainterPath shape = RoundedRect::path(bounds, cornerRadius);
    // Read once per paint, so the face and the text use the same appearance.
    const Appearance appearance = EllowmarchTheme::currentAppearance();

    QLinearGradient face(bounds.topLeft(), bounds.bottomLeft());
    if (isHighlighted_) {
        // Both stops are equal, which makes the highlighted face a plain accent.
        face.setColorAt(0, EllowmarchTheme::color(EllowmarchTheme::Role::primaryAccent, appearance));
        face.setColorAt(1, EllowmarchTheme::color(EllowmarchTheme::Role::primaryAccent, appearance));
    } else {
        QColor top = SystemColors::color(SystemColor::controlBackground, appearance);
        top.setAlphaF(0.95);
        face.setColorAt(0, top);
        face.setColorAt(1, SystemColors::color(SystemColor::windowBackground, appearance));
    }
    painter.fillPath(shape, face);

    painter.setFont(font_);
    painter.setPen(isHighlighted_ ? QColor(Qt::white)
                                  : EllowmarchTheme::color(EllowmarchTheme::Role::textPrimary, appearance));
    painter.drawText(bounds, Qt::AlignCenter, keyText_);

    // Drawn last, over the face: a white edge at the top passes into a black one at the bottom,
    // stronger in contrast when highlighted.
    QLinearGradient edge(bounds.topLeft(), bounds.bottomLeft());
    edge.setColorAt(0, isHighlighted_ ? white(0.4) : white(0.6));
    edge.setColorAt(1, isHighlighted_ ? black(0.2) : black(0.12));
    painter.strokePath(RoundedRect::insetOutline(bounds, cornerRadius, 1), QPen(QBrush(edge), 1));
}
