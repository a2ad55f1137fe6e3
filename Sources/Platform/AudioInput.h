#pragma once

#include "Platform/AudioBuffer.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The microphone: the system's default input device, read in its own format through a
// tap. Buffers reach the tap on the input's own thread; the tap must not block.
class AudioInput {
public:
    using TapBlock = std::function<void(const AudioBuffer&)>;

    virtual ~AudioInput() = default;

    // The format of the default input device; invalid when there is none.
    virtual AudioFormat inputFormat() = 0;
    // The tap receives blocks of about bufferFrames frames in the given format once started.
    virtual void installTap(quint32 bufferFrames, AudioFormat format, TapBlock tap) = 0;
    virtual void removeTap() = 0;
    virtual void prepare() = 0;
    // Starts delivering to the tap; the error description when the device could not start.
    virtual std::optional<QString> start() = 0;
    // No tap call runs any more when stop() returns.
    virtual void stop() = 0;
    // Stops and forgets the tap and the device chosen by the last inputFormat().
    virtual void reset() = 0;
    // Called on any thread when the device in use goes away or the default input changes.
    // Setting another handler (or none) waits for a call in progress.
    virtual void setConfigurationChangeHandler(std::function<void()> handler) = 0;
};
