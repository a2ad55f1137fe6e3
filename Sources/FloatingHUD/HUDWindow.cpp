/*
 * Hosts a HUDView in a frameless window and reports a frame that leaves out the view's shadow
 * margins. orderFront() asks whether a compositor is active, and the answer decides the margins,
 * the mask and whether animateAlpha() fades or jumps. A fade that ends, is skipped or is replaced
 * hands its completion to the main scheduler through finishFade(). Mouse events that the view
 * ignores arrive here and drag the window.
 */
#include "FloatingHUD/HUDWindow.h"

#include "Base/Scheduler.h"
#include "FloatingHUD/HUDView.h"
#include "Platform/WindowCompositing.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr QSize initialSize(240, 52);

HUDScreen describe(const QScreen* screen)
{
    return screen ? HUDScreen{screen->geometry(), screen->availableGeometry()} : HUDScreen{};
}

} // namespace

HUDWindow::HUDWindow(HUDViewModel& viewModel, const WindowCompositing& compositing)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                           | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint),
      compositing_(compositing),
      view_(new HUDView(viewModel, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Ellowmarch HUD"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    resize(initialSize);
    setAlpha(0);
    connect(view_, &HUDView::rowChanged, this, &HUDWindow::updateMask);
    connect(&fade_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setAlpha(value.toDouble()); });
    connect(&fade_, &QVariantAnimation::finished, this, &HUDWindow::finishFade);
}

HUDScreen HUDWindow::activeScreen() const
{
    const QPoint mouse = QCursor::pos();
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        if (screen->geometry().contains(mouse))
            return describe(screen);
    }
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        return describe(primary);
    return describe(screens.isEmpty() ? nullptr : screens.first());
}

QSizeF HUDWindow::fittingSize() const
{
    return view_->idealSize();
}

QRect HUDWindow::frame() const
{
    // With shadow margins of 12, 6, 12 and 18, a window of 264 × 76 has a frame of 240 × 52.
    // setFrame() does the reverse.
    return geometry().marginsRemoved(view_->contentsMargins());
}

void HUDWindow::setFrame(const QRect& frame)
{
    const QRect outer = frame.marginsAdded(view_->contentsMargins());
    // While the user drags the panel it stays under the mouse pointer.
    if (grab_)
        resize(outer.size());
    else
        setGeometry(outer);
    // The row is centred in the view, so a new size can move the outline that the mask is cut
    // from.
    updateMask();
}

void HUDWindow::orderFront()
{
    // Read before setTranslucent() changes the margins. Read afterwards, a frame of 240 × 52
    // without margins would come out as 216 × 28 when a compositor has appeared.
    const QRect content = frame();
    composited_ = compositing_.isActive();
    view_->setTranslucent(composited_);
    setFrame(content);
    if (!isVisible())
        show();
    raise();
}

void HUDWindow::orderOut()
{
    hide();
}

bool HUDWindow::isOnScreen() const
{
    return isVisible();
}

double HUDWindow::alpha() const
{
    return alpha_;
}

void HUDWindow::setAlpha(double alpha)
{
    alpha_ = alpha;
    setWindowOpacity(alpha);
}

void HUDWindow::animateAlpha(double alpha, double seconds, Timing timing, std::function<void()> completion)
{
    // Stopping an animation midway does not emit finished(), so the replaced fade's completion is
    // handed over here. The opacity stays where it was, and the new fade starts from there.
    if (fade_.state() == QAbstractAnimation::Running) {
        fade_.stop();
        finishFade();
    }
    fadeCompletion_ = std::move(completion);
    if (!composited_) {
        setAlpha(alpha);
        finishFade();
        return;
    }
    fade_.setStartValue(alpha_);
    fade_.setEndValue(alpha);
    fade_.setDuration(static_cast<int>(seconds * 1000));
    fade_.setEasingCurve(timing == Timing::easeIn ? QEasingCurve::InQuad : QEasingCurve::OutQuad);
    fade_.start();
}

void HUDWindow::finishFade()
{
    // The member is emptied first, so a completion is posted only once.
    if (auto completion = std::exchange(fadeCompletion_, {}))
        Scheduler::main().post(std::move(completion));
}

// Without a compositor only the drawn shape may show; a panel that draws nothing shows
// nothing (an empty mask would show the whole window).
void HUDWindow::updateMask()
{
    if (composited_) {
        clearMask();
        return;
    }
    const QPainterPath shape = view_->shape();
    // The one-pixel region lies just outside the window, so the mask is not empty and yet shows
    // nothing.
    setMask(shape.isEmpty() ? QRegion(-1, -1, 1, 1) : QRegion(shape.toFillPolygon().toPolygon()));
}

void HUDWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The offset of the pointer from the window's corner: a press at (500, 300) on a window at
    // (450, 280) keeps (50, 20), and moving the pointer to (510, 300) puts the window at (460,
    // 280).
    grab_ = event->globalPosition().toPoint() - pos();
    dragged_ = false;
}

void HUDWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!grab_)
        return;
    move(event->globalPosition().toPoint() - *grab_);
    dragged_ = true;
}

void HUDWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !grab_)
        return;
    grab_.reset();
    // A click without movement is not reported. The position passed on is the corner of the
    // content, not that of the window with its shadow.
    if (std::exchange(dragged_, false) && onUserMove)
        onUserMove(frame().topLeft());
}
