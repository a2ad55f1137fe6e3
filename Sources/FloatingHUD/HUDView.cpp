/*
 * Turns the view model's state into a row of parts and paints it with values eased by springs. A
 * change runs through refresh(), which rebuilds the row, and retarget(), which aims the springs.
 * updateAnimation() then decides whether the shared timer must run, and tick() advances the
 * springs and asks again until nothing moves. Painting, shape() and the hit test place the row
 * with the same origin(), so the buttons react where they are drawn.
 */
#include "FloatingHUD/HUDView.h"

#include "FloatingHUD/BreathingIndicator.h"
#include "FloatingHUD/HUDRowPainter.h"
#include "FloatingHUD/HUDViewModel.h"
#include "Platform/DesktopAppearance.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

using Kind = HUDRowPart::Kind;

// Every change of state eases with this spring; the bars have a quicker one of their own.
constexpr double stateResponse = 0.22;
constexpr double stateDamping = 0.8;
constexpr double barResponse = 0.12;
constexpr double barDamping = 0.65;
constexpr int frameMilliseconds = 16;
// The spinner steps a spoke at a time, eight times a turn.
constexpr double spinnerTurnSeconds = 1.0;
constexpr int spinnerStepMilliseconds = 125;

std::array<Spring, WaveformBarsView::multipliers.size()> barSprings()
{
    // Spring has no default constructor, so the list must hold exactly as many springs as there
    // are multipliers, or this does not compile.
    const Spring bar(barResponse, barDamping);
    return {bar, bar, bar, bar, bar};
}

} // namespace

HUDView::HUDView(HUDViewModel& viewModel, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      arrival_(stateResponse, stateDamping),
      haloDiameter_(stateResponse, stateDamping),
      haloOpacity_(stateResponse, stateDamping),
      barHeights_(barSprings())
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&frameTimer_, &QTimer::timeout, this, &HUDView::tick);
    connect(&viewModel_, &HUDViewModel::stateChanged, this, &HUDView::refresh);
    connect(&viewModel_, &HUDViewModel::quickCopyCopiedChanged, this, &HUDView::refresh);
    connect(&DesktopAppearance::shared(), &DesktopAppearance::colorSchemeChanged, this, qOverload<>(&QWidget::update));
    clock_.start();
    // A spring starts at 0, so without this jump to 1 the first row would be painted fully
    // transparent.
    arrival_.reset(1);
    stateKind_ = viewModel_.state().value.index();
    row_ = HUDRow::make(viewModel_.state(), viewModel_.quickCopyCopied());
    retarget(false);
}

QSize HUDView::sizeHint() const
{
    // Rounded up so that a fractional row is not cut off: a width of 100.2 asks for 101.
    const QSize content(static_cast<int>(std::ceil(row_.size.width())),
                        static_cast<int>(std::ceil(row_.size.height())));
    return content.grownBy(contentsMargins());
}

QPointF HUDView::origin(const HUDRow& row) const
{
    // The contents rectangle leaves out the shadow margins. A row 100 wide in a content area 240
    // wide starts 70 in, or at 82 once the left margin is 12.
    const QRect content = contentsRect();
    return QPointF(content.topLeft())
           + QPointF((content.width() - row.size.width()) / 2, (content.height() - row.size.height()) / 2);
}

QPainterPath HUDView::shape() const
{
    // Stays empty when the row has neither a capsule nor a dot, which HUDWindow::updateMask()
    // takes as nothing to show.
    QPainterPath path;
    const QRectF content(origin(row_), row_.size);
    if (row_.inCapsule) {
        const double radius = content.height() / 2;
        path.addRoundedRect(content, radius, radius);
    } else if (const HUDRowPart* dot = row_.find(Kind::dotButton)) {
        path.addEllipse(dot->frame.translated(origin(row_)));
    }
    return path;
}

void HUDView::setTranslucent(bool translucent)
{
    translucent_ = translucent;
    setContentsMargins(translucent ? shadowMargins : QMargins());
    update();
}

void HUDView::refresh()
{
    // The variant's index tells the kind of state apart, not its values: two recording states with
    // different levels share an index, so a new level eases the parts and starts no fade.
    const size_t kind = viewModel_.state().value.index();
    const bool sameKind = std::exchange(stateKind_, kind) == kind;
    HUDRow previous = std::exchange(row_, HUDRow::make(viewModel_.state(), viewModel_.quickCopyCopied()));
    if (!sameKind) {
        // A further change of kind during a fade replaces the leaving row and starts again from 0,
        // so at most two rows are ever painted.
        leavingRow_ = std::move(previous);
        arrival_.reset(0);
        arrival_.setTarget(1);
    }
    // Must follow the exchange of row_, because it looks up the parts of the new row; it also
    // starts the timer that the fade needs. The signal goes last, so that listeners read the new
    // shape and size.
    retarget(sameKind);
    updateGeometry();
    update();
    emit rowChanged();
}

// Level parts of a state that just began start at their size; those that stay ease to it.
void HUDView::retarget(bool ease)
{
    // A row without this part leaves its springs as they are. When the part comes back with a new
    // kind of state, they jump to its level instead of easing from an old one.
    if (const HUDRowPart* indicator = row_.find(Kind::breathingIndicator)) {
        const double diameter = BreathingIndicator::haloDiameter(indicator->level);
        const double opacity = BreathingIndicator::haloOpacity(indicator->level);
        ease ? haloDiameter_.setTarget(diameter) : haloDiameter_.reset(diameter);
        ease ? haloOpacity_.setTarget(opacity) : haloOpacity_.reset(opacity);
    }
    if (const HUDRowPart* bars = row_.find(Kind::waveformBars)) {
        const WaveformBarsView::Heights heights = WaveformBarsView::barHeights(bars->level);
        for (size_t bar = 0; bar < heights.size(); ++bar)
            ease ? barHeights_[bar].setTarget(heights[bar]) : barHeights_[bar].reset(heights[bar]);
    }
    updateAnimation();
}

void HUDView::updateAnimation()
{
    bool springsMove = !arrival_.isSettled() || !haloDiameter_.isSettled() || !haloOpacity_.isSettled();
    for (const Spring& bar : barHeights_)
        springsMove = springsMove || !bar.isSettled();
    // The spinner needs frames only while the view is visible, hence the calls from the show and
    // hide events. Springs keep the timer going in either case until they settle.
    const bool spins = isVisible() && row_.find(Kind::spinner);
    if (!springsMove && !spins) {
        frameTimer_.stop();
        return;
    }
    frameTimer_.setInterval(springsMove ? frameMilliseconds : spinnerStepMilliseconds);
    if (!frameTimer_.isActive()) {
        // Taken only when the timer starts from rest. Otherwise the first tick would count the
        // whole idle time as motion and throw the springs straight to their targets.
        lastTick_ = clock_.elapsed();
        frameTimer_.start();
    }
}

void HUDView::tick()
{
    const qint64 now = clock_.elapsed();
    // Springs advance by measured time rather than by a fixed frame, so a tick that comes after 40
    // ms moves them on by 0.04 s and the motion keeps its speed.
    const double seconds = static_cast<double>(now - lastTick_) / 1000.0;
    lastTick_ = now;
    arrival_.advance(seconds);
    haloDiameter_.advance(seconds);
    haloOpacity_.advance(seconds);
    for (Spring& bar : barHeights_)
        bar.advance(seconds);
    if (arrival_.isSettled())
        leavingRow_ = {};
    update();
    updateAnimation();
}

void HUDView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateAnimation();
}

void HUDView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateAnimation();
}

HUDRowLook HUDView::liveLook() const
{
    HUDRowLook look;
    // The program's appearance, not the palette of whatever style Qt found on the desktop.
    look.dark = DesktopAppearance::shared().colorScheme() == DesktopAppearance::ColorScheme::dark;
    look.primary = look.dark ? Qt::white : Qt::black;
    look.translucent = translucent_;
    look.haloDiameter = haloDiameter_.value();
    look.haloOpacity = haloOpacity_.value();
    for (size_t bar = 0; bar < look.barHeights.size(); ++bar)
        look.barHeights[bar] = barHeights_[bar].value();
    // The phase follows the clock and not the number of ticks, so extra repaints do not speed the
    // spinner up: 2.375 s gives 0.375, three of its eight steps.
    look.spinnerPhase = std::fmod(static_cast<double>(clock_.elapsed()) / 1000.0, spinnerTurnSeconds);
    look.pressed = pressed_;
    // With a damping of 0.8 the spring overshoots to about 1.015 before it settles. The clamp
    // keeps this opacity and the leaving row's complement between 0 and 1.
    look.opacity = std::clamp(arrival_.value(), 0.0, 1.0);
    return look;
}

void HUDView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const HUDRowLook look = liveLook();
    // A window mask cuts the shape out of a solid panel; filling all of it keeps the
    // mask's edge free of dark fringes.
    if (!translucent_ && !row_.parts.empty())
        painter.fillRect(rect(), HUDRowPainter::material(look.dark, false));
    if (!leavingRow_.parts.empty()) {
        // The spring values belong to the new row by now, so the old one is painted with a look at
        // rest. At an arrival of 0.3 it still has an opacity of 0.7.
        HUDRowLook leaving = HUDRowLook::atRest(leavingRow_, look.primary, look.dark, translucent_);
        leaving.opacity = 1 - look.opacity;
        HUDRowPainter::paint(painter, leavingRow_, origin(leavingRow_), leaving);
    }
    HUDRowPainter::paint(painter, row_, origin(row_), look);
}

const HUDRowPart* HUDView::buttonAt(QPointF position) const
{
    // Part frames are relative to the row's corner. The pointer returned leads into row_ and is
    // valid only until refresh() replaces the row.
    const QPointF local = position - origin(row_);
    for (const HUDRowPart& part : row_.parts) {
        if (part.isButton() && part.frame.contains(local))
            return &part;
    }
    return nullptr;
}

void HUDView::mousePressEvent(QMouseEvent* event)
{
    const HUDRowPart* button = event->button() == Qt::LeftButton ? buttonAt(event->position()) : nullptr;
    // An ignored event goes on to the parent, HUDWindow, which starts a drag with the left button.
    if (!button) {
        event->ignore();
        return;
    }
    // The kind is kept instead of the part, because the row may be rebuilt between press and
    // release, for instance by a new audio level.
    pressed_ = button->kind;
    update();
}

void HUDView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressed_) {
        event->ignore();
        return;
    }
    // Cleared before anything is activated. A release outside the buttons, or on one of another
    // kind, cancels the press.
    const HUDRowPart::Kind pressed = *std::exchange(pressed_, std::nullopt);
    update();
    const HUDRowPart* button = buttonAt(event->position());
    if (button && button->kind == pressed)
        activate(pressed);
}

void HUDView::activate(HUDRowPart::Kind button)
{
    if (button == Kind::stopButton && viewModel_.onStopHandsFree) {
        // Runs a copy, so the callback stays alive even if it replaces or clears the member while
        // it runs.
        const auto stop = viewModel_.onStopHandsFree;
        stop();
    } else if (button == Kind::dotButton && viewModel_.onExpandFromDot) {
        const auto expand = viewModel_.onExpandFromDot;
        expand();
    } else if (button == Kind::copyButton) {
        // state() returns a copy; holding it here keeps the text valid through the call below,
        // even if a listener changes the model's state.
        const HUDState state = viewModel_.state();
        if (const auto* quickCopy = state.as<HUDState::QuickCopy>())
            viewModel_.copyQuickCopyText(quickCopy->text);
    }
}
