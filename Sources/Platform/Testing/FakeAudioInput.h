#pragma once

#include "Platform/AudioInput.h"

#include <algorithm>
#include <mutex>
#include <vector>

// An in-memory microphone: the test sets its format and start error, delivers buffers to
// the installed tap (from any thread) and announces configuration changes.
class FakeAudioInput final : public AudioInput {
public:
    AudioFormat inputFormat() override;
    void installTap(quint32 bufferFrames, AudioFormat format, TapBlock tap) override;
    void removeTap() override;
    void prepare() override;
    std::optional<QString> start() override;
    void stop() override;
    void reset() override;
    void setConfigurationChangeHandler(std::function<void()> handler) override;

    void setFormat(AudioFormat format);
    void setStartError(std::optional<QString> error);
    // Hands interleaved samples to the tap, as the device would while running. False when
    // no tap is installed or the input is not running.
    bool deliver(const std::vector<float>& interleaved, std::optional<AudioFormat> format = std::nullopt);
    void changeConfiguration();

    bool isRunning() const;
    bool hasTap() const;
    quint32 tapBufferFrames() const;
    int resetCount() const;
    bool hasConfigurationChangeHandler() const;

private:
    mutable std::mutex mutex_;
    AudioFormat format_{48000, 1};
    std::optional<QString> startError_;
    TapBlock tap_;
    quint32 tapFrames_ = 0;
    AudioFormat tapFormat_;
    bool running_ = false;
    int resets_ = 0;
    std::function<void()> handler_;
};
