/*
 * Simulates a microphone as state behind one mutex: a tap is installed, the input started, and the
 * test then pushes samples through deliver(). Callbacks are copied under the lock and called after
 * its release, so they may call back into this object.
 */
#include "Platform/Testing/FakeAudioInput.h"

AudioFormat FakeAudioInput::inputFormat()
{
    std::lock_guard lock(mutex_);
    return format_;
}

void FakeAudioInput::installTap(quint32 bufferFrames, AudioFormat format, TapBlock tap)
{
    std::lock_guard lock(mutex_);
    tapFrames_ = bufferFrames;
    tapFormat_ = format;
    tap_ = std::move(tap);
}

void FakeAudioInput::removeTap()
{
    std::lock_guard lock(mutex_);
    tap_ = nullptr;
}

void FakeAudioInput::prepare() {}

std::optional<QString> FakeAudioInput::start()
{
    std::lock_guard lock(mutex_);
    // A set error leaves the input stopped even if it was running, and it also fails later starts
    // until the test clears it.
    running_ = !startError_;
    return startError_;
}

void FakeAudioInput::stop()
{
    std::lock_guard lock(mutex_);
    running_ = false;
}

void FakeAudioInput::reset()
{
    std::lock_guard lock(mutex_);
    running_ = false;
    // Unlike stop(), this drops the tap too; the configuration handler, the format and the start
    // error survive.
    tap_ = nullptr;
    ++resets_;
}

void FakeAudioInput::setConfigurationChangeHandler(std::function<void()> handler)
{
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void FakeAudioInput::setFormat(AudioFormat format)
{
    std::lock_guard lock(mutex_);
    format_ = format;
}

void FakeAudioInput::setStartError(std::optional<QString> error)
{
    std::lock_guard lock(mutex_);
    startError_ = std::move(error);
}

bool FakeAudioInput::deliver(const std::vector<float>& interleaved, std::optional<AudioFormat> format)
{
    TapBlock tap;
    AudioFormat bufferFormat;
    {
        std::lock_guard lock(mutex_);
        if (!running_ || !tap_)
            return false;
        // Because the tap runs from a copy, one that is removed meanwhile can still receive this
        // buffer.
        tap = tap_;
        // Without an explicit format the buffer carries the one given to installTap(), not the one
        // from setFormat().
        bufferFormat = format.value_or(tapFormat_);
    }
    // At least one channel, so a format with none does not divide by zero. Six stereo samples make
    // 3 frames; seven also make 3, with the extra sample still passed along.
    const quint32 channels = std::max<quint32>(bufferFormat.channelCount, 1);
    tap(AudioBuffer{bufferFormat, quint32(interleaved.size() / channels), interleaved});
    return true;
}

void FakeAudioInput::changeConfiguration()
{
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        handler = handler_;
    }
    if (handler)
        handler();
}

bool FakeAudioInput::isRunning() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

bool FakeAudioInput::hasTap() const
{
    std::lock_guard lock(mutex_);
    return bool(tap_);
}

quint32 FakeAudioInput::tapBufferFrames() const
{
    std::lock_guard lock(mutex_);
    return tapFrames_;
}

int FakeAudioInput::resetCount() const
{
    std::lock_guard lock(mutex_);
    return resets_;
}

bool FakeAudioInput::hasConfigurationChangeHandler() const
{
    std::lock_guard lock(mutex_);
    return bool(handler_);
}
