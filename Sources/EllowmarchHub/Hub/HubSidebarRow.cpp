/*
 * Draws one sidebar row by hand and computes the size it asks for. The size hint and the painting
 * share the constants below and badgeSize, so a change to the arrangement has to be made in both.
 * The setters only store a value and request a repaint, plus a new layout where the size may
 * change; clicks and keys are left to QAbstractButton.
 */
#include "EllowmarchHub/Hub/HubSidebarRow.h"

#include "EllowmarchHub/Kit/KeyboardFocus.h"
#include "EllowmarchHub/Kit/RoundedRect.h"
#include "EllowmarchHub/Kit/SymbolIcon.h"
#include "EllowmarchHub/Theme/EllowmarchTheme.h"
#include "EllowmarchHub/Theme/HubFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

constexpr double horizontalPadding = 10;
constexpr double verticalPadding = 7;
constexpr double spacing = 10;
constexpr double symbolSize = 13;
constexpr double symbolFrameWidth = 18;
constexpr double badgeHorizontalPadding = 5;
constexpr double badgeVerticalPadding = 2;

QFont badgeFont()
{
    return HubFont::system(10, QFont::DemiBold, HubFont::Design::monospaced);
}

} // namespace

HubSidebarRow::HubSidebarRow(EllowmarchHubTab tab, QWidget* parent) : QAbstractButton(parent), tab_(tab)
{
    // The row can be reached with the Tab key, but a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    KeyboardFocus::watch();
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateTitle();
}

void HubSidebarRow::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    // No updateGeometry is needed, since sizeHint measures the bolder title font whether or not
    // the row is selected.
    update();
}

void HubSidebarRow::setBadge(const QString& badge)
{
    if (badge == badge_)
        return;
    badge_ = badge;
    updateGeometry();
    update();
}

void HubSidebarRow::updateTitle()
{
    setText(tab_.title());
    updateGeometry();
}

QFont HubSidebarRow::titleFont() const
{
    return HubFont::system(13, selected_ ? QFont::DemiBold : QFont::Medium);
}

QSizeF HubSidebarRow::badgeSize() const
{
    // A default QSizeF is invalid, with -1 for both sides, so callers have to test isEmpty before
    // they use the width.
    if (badge_.isEmpty())
        return {};
    const QFontMetricsF metrics(badgeFont());
    return {metrics.horizontalAdvance(badge_) + 2 * badgeHorizontalPadding,
            metrics.height() + 2 * badgeVerticalPadding};
}

QSize HubSidebarRow::sizeHint() const
{
    // Measured in the selected row's font: otherwise the sidebar's width could change with the
    // selection, or the bolder title be cut short.
    const QFontMetricsF metrics(HubFont::system(13, QFont::DemiBold));
    const QSizeF badge = badgeSize();
    const double content = std::max({SymbolIcon::extent(symbolSize), metrics.height(), badge.height()});
    // A title 100 wide gives 18 + 10 + 100 = 128, and 148 with the padding; a badge 30 wide adds
    // its gap and makes it 188.
    const double width = symbolFrameWidth + spacing + metrics.horizontalAdvance(text())
                         + (badge.isEmpty() ? 0 : spacing + badge.width());
    return {static_cast<int>(std::ceil(width + 2 * horizontalPadding)),
            static_cast<int>(std::ceil(content + 2 * verticalPadding))};
}

QSize HubSidebarRow::minimumSizeHint() const
{
    // No minimum width, so a long title cannot force the sidebar wider; the painting shortens it
    // instead. The height stays fixed.
    return {0, sizeHint().height()};
}

void HubSidebarRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QPainterPath shape = RoundedRect::path(rect(), 8);
    if (selected_)
        painter.fillPath(shape, EllowmarchTheme::sidebarSelectedBackground());
    if (KeyboardFocus::showsRing(*this)) {
        QColor ring = EllowmarchTheme::primaryAccent();
        ring.setAlphaF(0.6);
        painter.strokePath(RoundedRect::insetOutline(rect(), 8, 2), QPen(ring, 2));
    }

    const double centreY = height() / 2.0;
    double x = horizontalPadding;
    SymbolIcon::paint(painter, tab_.iconName(), QRectF(x, 0, symbolFrameWidth, height()), symbolSize,
                      selected_ ? EllowmarchTheme::primaryAccent() : EllowmarchTheme::textSecondary());
    x += symbolFrameWidth + spacing;

    const QSizeF badge = badgeSize();
    const double badgeLeft = width() - horizontalPadding - badge.width();
    // In a row 206 wide with a badge 30 wide, the badge starts at 206 - 10 - 30 = 166 and the
    // title ends at 156. It starts at 38, which leaves it 118.
    const double titleRight = badge.isEmpty() ? width() - horizontalPadding : badgeLeft - spacing;
    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(selected_ ? EllowmarchTheme::textPrimary() : EllowmarchTheme::textSecondary());
    // drawText takes the baseline, hence the ascent added to the top of the centred line. The
    // lower bound of 0 covers a row too narrow for its symbol and badge.
    painter.drawText(QPointF(x, centreY - metrics.height() / 2 + metrics.ascent()),
                     metrics.elidedText(text(), Qt::ElideRight, std::max(0.0, titleRight - x)));

    if (badge.isEmpty())
        return;
    const QRectF badgeFrame(badgeLeft, centreY - badge.height() / 2, badge.width(), badge.height());
    painter.fillPath(RoundedRect::path(badgeFrame, 4), EllowmarchTheme::surfaceSubtle());
    QColor badgeText = EllowmarchTheme::textSecondary();
    // Multiplied rather than set, so that a theme colour that is already translucent grows
    // fainter: 0.5 becomes 0.3.
    badgeText.setAlphaF(badgeText.alphaF() * 0.6);
    painter.setFont(badgeFont());
    painter.setPen(badgeText);
    painter.drawText(badgeFrame, Qt::AlignCenter, badge_);
}
