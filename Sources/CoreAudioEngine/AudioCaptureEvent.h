#pragma once

#include <QString>

// What the capture reports besides its levels: the recording was cut off because the
// audio devices changed (its samples are gone), or it reached its maximum length (it goes
// on until stopped, without growing).
class AudioCaptureEvent {
public:
    enum class Kind {
        interrupted,
        reachedMaximumDuration,
    };

    static AudioCaptureEvent interrupted(QString reason)
    {
        return AudioCaptureEvent(Kind::interrupted, std::move(reason));
    }
    static AudioCaptureEvent reachedMaximumDuration() { return AudioCaptureEvent(Kind::reachedMaximumDuration, {}); }

    Kind kind() const { return kind_; }
    // For an interruption: why, in the interface language.
    QString reason() const { return reason_; }

    bool operator==(const AudioCaptureEvent&) const = default;

private:
    AudioCaptureEvent(Kind kind, QString reason) : kind_(kind), reason_(std::move(reason)) {}
    Kind kind_;
    QString reason_;
};
