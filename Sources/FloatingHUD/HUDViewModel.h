#pragma once

#include "Base/Task.h"
#include "FloatingHUD/HUDState.h"

#include <QObject>
#include <functional>

// What the floating status panel shows, the smoothed microphone level and the quick-copy
// pill's "copied" look, with the callbacks of the panel's buttons. Main thread only.
// Every write of a property is announced, also when the value does not change.
class HUDViewModel : public QObject {
    Q_OBJECT

public:
    HUDViewModel();
    ~HUDViewModel() override;

    HUDState state() const { return state_; }
    void setState(HUDState state);
    float smoothedAudioLevel() const { return smoothedAudioLevel_; }
    bool quickCopyCopied() const { return quickCopyCopied_; }

    // Takes one raw level of the microphone; a recording state shows the smoothed level.
    void updateAudioLevel(float level);
    // Shows the quick-copy pill for the text; it goes back to idle 8 s after the last call.
    void triggerQuickCopy(QString text);
    // The pill's button: puts the text on the clipboard and shows "copied" for 1.2 s.
    void copyQuickCopyText(const QString& text);

    // The hands-free stop button.
    std::function<void()> onStopHandsFree;
    // The button of the minimised dot.
    std::function<void()> onExpandFromDot;

    // Smoothing: new level × 0.35 + previous smoothed level × 0.65, in 32-bit floats.
    static constexpr float newLevelWeight = 0.35f;
    static constexpr float previousLevelWeight = 0.65f;
    static constexpr double quickCopyDismissSeconds = 8.0;
    static constexpr double copiedMarkSeconds = 1.2;

signals:
    // Every value written, in order, also a repeated one.
    void stateChanged(const HUDState& state);
    void smoothedAudioLevelChanged(float level);
    void quickCopyCopiedChanged(bool copied);

private:
    void setSmoothedAudioLevel(float level);
    void setQuickCopyCopied(bool copied);

    HUDState state_ = HUDState::idle();
    float smoothedAudioLevel_ = 0;
    bool quickCopyCopied_ = false;
    Task<> quickCopyDismissTask_;
};
