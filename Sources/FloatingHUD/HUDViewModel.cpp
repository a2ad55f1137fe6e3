/*
 * Holds what the panel shows and announces each write with a signal. Raw audio levels are smoothed
 * and, while recording or hands-free, written back as a new state. Quick copy uses delayed tasks
 * to return to idle and to clear the copied mark; they hold the model through a QPointer, so they
 * do nothing once it is gone.
 */
#include "FloatingHUD/HUDViewModel.h"

#include "Base/Async.h"
#include "Base/Sleep.h"
#include "Platform/Pasteboard.h"

#include <QPointer>

HUDViewModel::HUDViewModel() = default;

HUDViewModel::~HUDViewModel()
{
    quickCopyDismissTask_.cancel();
}

void HUDViewModel::setState(HUDState state)
{
    state_ = std::move(state);
    emit stateChanged(state_);
}

void HUDViewModel::setSmoothedAudioLevel(float level)
{
    smoothedAudioLevel_ = level;
    emit smoothedAudioLevelChanged(level);
}

void HUDViewModel::setQuickCopyCopied(bool copied)
{
    quickCopyCopied_ = copied;
    emit quickCopyCopiedChanged(copied);
}

void HUDViewModel::updateAudioLevel(float level)
{
    // From 0, two levels of 1 in a row give 0.35 and then 0.5775.
    setSmoothedAudioLevel(level * newLevelWeight + smoothedAudioLevel_ * previousLevelWeight);
    if (state_.is<HUDState::Recording>())
        setState(HUDState::recording(smoothedAudioLevel_));
    else if (state_.is<HUDState::HandsFree>())
        setState(HUDState::handsFree(smoothedAudioLevel_));
}

void HUDViewModel::triggerQuickCopy(QString text)
{
    // Without this, the countdown of an earlier pill would close the new one too soon.
    quickCopyDismissTask_.cancel();
    setQuickCopyCopied(false);
    setState(HUDState::quickCopy(std::move(text)));
    quickCopyDismissTask_ = Task<>::run([model = QPointer(this)]() -> Async<> {
        co_await sleepFor(quickCopyDismissSeconds);
        if (isCurrentTaskCancelled())
            co_return;
        // Another state may have replaced the pill during the wait, and it must not be reset to
        // idle.
        if (model && model->state_.is<HUDState::QuickCopy>())
            model->setState(HUDState::idle());
    });
}

void HUDViewModel::copyQuickCopyText(const QString& text)
{
    Pasteboard& pasteboard = Pasteboard::general();
    pasteboard.clearContents();
    pasteboard.writeItems({{{Pasteboard::plainTextType, text.toUtf8()}}});
    setQuickCopyCopied(true);
    Task<>::run([model = QPointer(this)]() -> Async<> {
        co_await sleepFor(copiedMarkSeconds);
        if (model)
            model->setQuickCopyCopied(false);
    });
}
