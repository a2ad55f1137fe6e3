/*
 * Measures and paints a step's name from its state. The state decides weight, colour and
 * underline, and font() serves both sizeHint and paintEvent, so the room asked for matches what is
 * drawn. Space for the underline is reserved in every state, which keeps the text from moving up
 * or down when the line appears.
 */
#include "EllowmarchHub/Onboarding/StepBreadcrumb.h"

#include "EllowmarchHub/Onboarding/StepParts.h"
#include "EllowmarchHub/Theme/ThemeColor.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

constexpr double gap = 4;
constexpr double underlineHeight = 1.5;

} // namespace

StepBreadcrumb::StepBreadcrumb(QString title, QWidget* parent) : QWidget(parent), title_(std::move(title))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StepBreadcrumb::setState(BreadcrumbState state)
{
    state_ = state;
    // Bold text is usually wider than medium, so the layout has to ask for the size again;
    // update() alone would repaint in the old width.
    updateGeometry();
    update();
}

QFont StepBreadcrumb::font() const
{
    return StepParts::font(11, state_ == BreadcrumbState::current ? QFont::Bold : QFont::Medium, 1.2);
}

QSize StepBreadcrumb::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounded up so that nothing is cut off: a text height of 14 gives 14 + 4 + 1.5 = 19.5, hence
    // 20 pixels.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(title_))),
            static_cast<int>(std::ceil(metrics.height() + gap + underlineHeight))};
}

void StepBreadcrumb::paintEvent(QPaintEvent*)
{
    using Role = EllowmarchTheme::Role;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont titleFont = font();
    const QFontMetricsF metrics(titleFont);
    const double textWidth = metrics.horizontalAdvance(title_);
    // Centres the text in the actual width, which is at least the fraction lost to rounding wider
    // than the text.
    const double left = (width() - textWidth) / 2;
    ThemeColor colour = ThemeColor::of(Role::textPrimary);
    if (state_ == BreadcrumbState::earlier)
        colour = ThemeColor::of(Role::textPrimary, 0.65);
    else if (state_ == BreadcrumbState::later)
        colour = ThemeColor::of(Role::textSecondary, 0.4);
    painter.setFont(titleFont);
    painter.setPen(colour.resolved());
    // drawText places the baseline, so the ascent as y puts the top of the line at the widget's
    // upper edge.
    painter.drawText(QPointF(left, metrics.ascent()), title_);
    // With a text height of 14 the line runs from 18 to 19.5, within the 20 pixels of sizeHint.
    if (state_ == BreadcrumbState::current)
        painter.fillRect(QRectF(left, metrics.height() + gap, textWidth, underlineHeight), colour.resolved());
}
