/*
 * Draws a miniature settings window from ordinary widgets and paints its background by hand.
 * Helpers without state build the title bar, the program's row and the body, and the constructor
 * stacks them in a column that takes ownership of them. The title bar is also kept as a member,
 * because the paint step needs its laid-out position to colour the strip behind it.
 */
#include "EllowmarchHub/Onboarding/SystemSettingsDrawing.h"

#include "EllowmarchHub/Components/EllowmarchLogoView.h"
#include "EllowmarchHub/Kit/Divider.h"
#include "EllowmarchHub/Kit/DropShadow.h"
#include "EllowmarchHub/Kit/RoundedRect.h"
#include "EllowmarchHub/Kit/SymbolLabel.h"
#include "EllowmarchHub/Kit/TextLabel.h"
#include "EllowmarchHub/Kit/ToggleSwitch.h"
#include "EllowmarchHub/Onboarding/StepParts.h"
#include "SystemIntegration/EllowmarchL10n.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using Role = EllowmarchTheme::Role;

namespace {

QWidget* titleBar()
{
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(6);
    for (SystemColor colour : {SystemColor::red, SystemColor::yellow, SystemColor::green})
        row->addWidget(StepParts::circle(9, ThemeColor::of(colour, 0.8)));
    // Equal stretches on both sides centre the title in the space to the right of the three
    // circles, not across the whole window.
    row->addStretch(1);
    row->addWidget(new TextLabel(EllowmarchL10n::tr(u"Settings"_s, u"Einstellungen"_s),
                                 StepParts::font(11, QFont::Medium), ThemeColor::of(Role::textSecondary)));
    row->addStretch(1);
    return bar;
}

QWidget* programRow()
{
    auto* entry = new CardFrame({.fill = ThemeColor::of(Role::cardBackground),
                                 .border = ThemeColor::of(Role::primaryAccent, 0.5),
                                 .borderWidth = 1.5,
                                 .radius = 10});
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->addWidget(new EllowmarchLogoView(20));
    row->addWidget(
        new TextLabel(u"Ellowmarch"_s, StepParts::font(13, QFont::DemiBold), ThemeColor::of(Role::textPrimary)));
    row->addStretch(1);
    auto* toggle = new ToggleSwitch;
    toggle->setChecked(true);
    // A real switch is used for its looks only: without focus the keyboard cannot reach it, and
    // mouse events pass through it, so it stays on.
    toggle->setFocusPolicy(Qt::NoFocus);
    toggle->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(toggle);
    return entry;
}

QWidget* body()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);
    auto* section = new QHBoxLayout;
    section->setContentsMargins(0, 4, 0, 0);
    section->setSpacing(8);
    section->addWidget(new SymbolLabel(u"accessibility"_s, 13, ThemeColor::of(SystemColor::blue)));
    section->addWidget(new TextLabel(EllowmarchL10n::tr(u"Accessibility"_s, u"Bedienungshilfen"_s),
                                     StepParts::font(13, QFont::Bold), ThemeColor::of(Role::textPrimary)));
    section->addStretch(1);
    column->addLayout(section);
    column->addWidget(new TextLabel(
        EllowmarchL10n::tr(u"Ellowmarch switches it on by itself:"_s, u"Ellowmarch schaltet sie selbst ein:"_s),
        StepParts::font(11), ThemeColor::of(Role::textSecondary)));
    column->addWidget(programRow());
    // Takes the spare height, so the heading, the text and the row stay together at the top.
    column->addStretch(1);
    return body;
}

} // namespace

SystemSettingsDrawing::SystemSettingsDrawing(QWidget* parent)
    : CardFrame({.fill = ThemeColor::of(Role::surfaceSubtle, 0.6),
                 .border = ThemeColor::of(Role::cardBorder),
                 .borderWidth = 1,
                 .radius = 14},
                parent),
      titleBar_(titleBar())
{
    setFixedSize(size);
    DropShadow::apply(*this, 0.08, 16, {0, 6});
    auto* column = new QVBoxLayout(this);
    StepParts::tighten(*column, 0);
    column->addWidget(titleBar_);
    column->addWidget(new Divider(0.4));
    // The stretch of 1 gives the body all the height left over in the fixed 260, while the title
    // bar and the divider keep their own.
    column->addWidget(body(), 1);
}

// The translucent fill lies on the canvas it is shown on, painted first, so that the shape is
// opaque and its shadow falls only outside it. The title bar's fill is clipped to the
// window's rounded corners, under the outline.
void SystemSettingsDrawing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is centred on its path, so the path is moved inwards by half its width. With a
    // border of 1 that is 0.5 on each side: the shape is 359 by 259 within 360 by 260, and no part
    // of the line is cut off at the widget's edge.
    const double half = look().borderWidth / 2;
    const QPainterPath shape = RoundedRect::path(QRectF(rect()).adjusted(half, half, -half, -half), look().radius);
    painter.fillPath(shape, EllowmarchTheme::canvasBackground());
    painter.fillPath(shape, look().fill.resolved());
    painter.save();
    painter.setClipPath(shape);
    // The title bar is a direct child, so its geometry is already in this widget's coordinates.
    painter.fillRect(titleBar_->geometry(), ThemeColor::of(Role::surfaceSubtle).resolved());
    // The clip has to end before the outline is drawn, or it would cut away the line's outer half.
    painter.restore();
    painter.strokePath(shape, QPen(look().border.resolved(), look().borderWidth));
}
