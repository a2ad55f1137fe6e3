/*
 * Stands in for the window in tests by keeping frame, visibility and opacity as values and
 * counting the calls. A fade is a single timer on the main scheduler: the opacity changes in one
 * step when it fires.
 */
#include "FloatingHUD/Testing/FakeHUDPanel.h"

#include "FloatingHUD/HUDRow.h"
#include "FloatingHUD/HUDViewModel.h"

FakeHUDPanel::FakeHUDPanel(const HUDViewModel& viewModel) : viewModel_(viewModel) {}

FakeHUDPanel::~FakeHUDPanel()
{
    // The timer's callback captures this object and must not outlive it.
    if (fade_)
        Scheduler::main().cancel(*fade_);
}

QSizeF FakeHUDPanel::fittingSize() const
{
    return HUDRow::make(viewModel_.state(), viewModel_.quickCopyCopied()).size;
}

void FakeHUDPanel::setFrame(const QRect& frame)
{
    frame_ = frame;
    ++framesSet;
}

void FakeHUDPanel::orderFront()
{
    onScreen_ = true;
    ++ordersFront;
}

void FakeHUDPanel::animateAlpha(double alpha, double seconds, Timing, std::function<void()> completion)
{
    if (fade_) {
        // As in HUDWindow, a replaced fade still posts its completion. Its target opacity is never
        // applied.
        Scheduler::main().cancel(*fade_);
        finishFade();
    }
    ++fadesStarted;
    completion_ = std::move(completion);
    fade_ = Scheduler::main().schedule(seconds, [this, alpha] {
        alpha_ = alpha;
        finishFade();
    });
}

void FakeHUDPanel::finishFade()
{
    fade_.reset();
    if (auto completion = std::exchange(completion_, {}))
        Scheduler::main().post(std::move(completion));
}

void FakeHUDPanel::dragTo(QPoint topLeft)
{
    frame_.moveTopLeft(topLeft);
    if (onUserMove)
        onUserMove(topLeft);
}
