/*
 * Paints five bars side by side around the widget's middle line, asking the theme for its colours
 * at each paint, and fixes the widget to its size hint.
 */
#include "EllowmarchHub/Components/EllowmarchLogoView.h"

#include "EllowmarchHub/Kit/RoundedRect.h"
#include "EllowmarchHub/Theme/EllowmarchTheme.h"

#include <QPainter>
#include <cmath>

EllowmarchLogoView::EllowmarchLogoView(double size, QWidget* parent) : QWidget(parent), size_(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize EllowmarchLogoView::sizeHint() const
{
    // Rounded up so that no bar is cut: 27.2 becomes 28, and the default size gives 28 by 24.
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(size_))};
}

void EllowmarchLogoView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text = EllowmarchTheme::textPrimary();
    const std::array<double, 5> opacities{0.6, 0.85, 1, 0.85, 0.5};
    // The class's own constant hides QWidget's width(), hence the qualified call.
    const double left = (QWidget::width() - width) / 2;
    const double middle = height() / 2.0;
    for (size_t bar = 0; bar < barHeights.size(); ++bar) {
        QColor fill = bar == 2 ? EllowmarchTheme::primaryAccent() : text;
        // Multiplied, not set, so a translucent theme colour keeps its own alpha.
        fill.setAlphaF(fill.alphaF() * opacities[bar]);
        const double barHeight = size_ * barHeights[bar];
        const QRectF frame(left + bar * (barWidth + barSpacing), middle - barHeight / 2, barWidth, barHeight);
        painter.fillPath(RoundedRect::path(frame, 1.5), fill);
    }
}
