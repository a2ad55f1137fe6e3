#pragma once

#include "Base/AsyncStream.h"
#include "Base/Locked.h"
#include "CoreAudioEngine/AudioCaptureEvent.h"
#include "CoreAudioEngine/AudioConverter.h"
#include "Platform/AudioBuffer.h"

#include <memory>
#include <vector>

// What runs for every microphone buffer, on the input's thread: converts it, clamps the
// samples, appends them up to the maximum count, sends the level and, once per
// recording, the maximum-length event. It shares with the capture service only the two
// locked values and the two streams, and never waits for the service.
class CaptureTap {
public:
    using SampleBuffer = Locked<std::vector<float>>;
    // The recording's format: 16 kHz mono.
    static constexpr double targetSampleRate = 16000;

    CaptureTap(std::shared_ptr<AudioConverter> converter, std::shared_ptr<SampleBuffer> samples,
               std::shared_ptr<Locked<bool>> limitReached, AsyncStream<float> levels,
               AsyncStream<AudioCaptureEvent> events, size_t maximumSampleCount);

    void operator()(const AudioBuffer& buffer) const;

    // Room for the converted frames of one buffer, with a margin for what the resampler
    // held back from earlier buffers.
    static quint32 outputCapacity(double inputSampleRate, quint32 frameLength);
    // Into -1...1; a NaN becomes 1.
    static float clamped(float sample);

private:
    bool append(const std::vector<float>& clampedSamples) const;
    void reportLimitOnce() const;

    std::shared_ptr<AudioConverter> converter_;
    std::shared_ptr<SampleBuffer> samples_;
    std::shared_ptr<Locked<bool>> limitReached_;
    AsyncStream<float> levels_;
    AsyncStream<AudioCaptureEvent> events_;
    size_t maximumSampleCount_;
};
