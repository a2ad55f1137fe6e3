/*
 * Takes each input buffer through conversion, clamping, storage and metering, in that order.
 * Conversion works on a local vector outside the locks, so the shared sample buffer is locked only
 * for the append. A buffer that fails to convert, or gives no frames yet, leaves no samples and no
 * level.
 */
#include "CoreAudioEngine/CaptureTap.h"

#include <algorithm>
#include <cmath>

CaptureTap::CaptureTap(std::shared_ptr<AudioConverter> converter, std::shared_ptr<SampleBuffer> samples,
                       std::shared_ptr<Locked<bool>> limitReached, AsyncStream<float> levels,
                       AsyncStream<AudioCaptureEvent> events, size_t maximumSampleCount)
    : converter_(std::move(converter)),
      samples_(std::move(samples)),
      limitReached_(std::move(limitReached)),
      levels_(std::move(levels)),
      events_(std::move(events)),
      maximumSampleCount_(maximumSampleCount)
{
}

quint32 CaptureTap::outputCapacity(double inputSampleRate, quint32 frameLength)
{
    // 1024 frames at 48000 Hz give 341 after truncation, plus 256 makes 597.
    return quint32(targetSampleRate / inputSampleRate * double(frameLength)) + 256;
}

float CaptureTap::clamped(float sample)
{
    // fmin returns the other operand for a NaN, so a single bad sample cannot turn the whole level
    // into NaN.
    return std::fmax(std::fmin(sample, 1.0f), -1.0f);
}

void CaptureTap::operator()(const AudioBuffer& buffer) const
{
    if (!(buffer.format.sampleRate > 0))
        return;
    std::vector<float> converted(outputCapacity(buffer.format.sampleRate, buffer.frameLength));
    const std::optional<quint32> frames = converter_->convert(buffer, converted.data(), quint32(converted.size()));
    if (!frames || *frames == 0)
        return;
    converted.resize(*frames);
    float sumOfSquares = 0;
    for (float& sample : converted) {
        sample = clamped(sample);
        sumOfSquares += sample * sample;
    }
    const bool limitReached = append(converted);
    // Levels go on after the sample buffer is full, since append() only stops storing.
    levels_.yield(std::sqrt(sumOfSquares / float(*frames)));
    if (limitReached)
        reportLimitOnce();
}

bool CaptureTap::append(const std::vector<float>& clampedSamples) const
{
    return samples_->withLock([&](std::vector<float>& samples) {
        if (samples.size() >= maximumSampleCount_)
            return true;
        // With 100 places left, a buffer of 341 samples stores its first 100 and reports the limit
        // at once.
        const size_t room = maximumSampleCount_ - samples.size();
        const size_t count = std::min(room, clampedSamples.size());
        samples.insert(samples.end(), clampedSamples.begin(), clampedSamples.begin() + std::ptrdiff_t(count));
        return samples.size() >= maximumSampleCount_;
    });
}

void CaptureTap::reportLimitOnce() const
{
    // Reading and setting under one lock lets only the first full buffer send the event; the next
    // recording starts with the flag cleared.
    const bool alreadySent = limitReached_->withLock([](bool& sent) { return std::exchange(sent, true); });
    if (!alreadySent)
        events_.yield(AudioCaptureEvent::reachedMaximumDuration());
}
