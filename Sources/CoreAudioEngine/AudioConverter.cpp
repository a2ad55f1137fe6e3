/*
 * Turns interleaved float buffers into mono at the target rate: the channels are averaged first,
 * then soxr changes the rate, or a plain copy does when the rates are equal. The resampler and the
 * mixing buffer carry over between calls, so a converter serves a single stream, with its buffers
 * passed in order and by one caller at a time.
 */
#include "CoreAudioEngine/AudioConverter.h"

#include <soxr.h>

#include <algorithm>
#include <cstring>

std::unique_ptr<AudioConverter> AudioConverter::make(AudioFormat input, AudioFormat output)
{
    if (!input.isValid() || !output.isValid() || output.channelCount != 1)
        return nullptr;
    soxr* resampler = nullptr;
    // Equal rates leave the resampler null, which convert() takes as the sign to copy.
    if (input.sampleRate != output.sampleRate) {
        soxr_error_t error = nullptr;
        resampler = soxr_create(input.sampleRate, output.sampleRate, 1, &error, nullptr, nullptr, nullptr);
        if (error) {
            soxr_delete(resampler);
            return nullptr;
        }
    }
    return std::unique_ptr<AudioConverter>(new AudioConverter(input, resampler));
}

AudioConverter::AudioConverter(AudioFormat input, soxr* resampler) : input_(input), resampler_(resampler) {}

AudioConverter::~AudioConverter()
{
    soxr_delete(resampler_);
}

std::optional<quint32> AudioConverter::convert(const AudioBuffer& input, float* output, quint32 capacity)
{
    // A frame holds one sample per channel, so 1024 stereo frames need 2048 samples.
    if (input.format != input_ || input.samples.size() < size_t(input.frameLength) * input_.channelCount)
        return std::nullopt;
    const std::span<const float> samples = mono(input);
    if (!resampler_) {
        const auto frames = std::min<size_t>(samples.size(), capacity);
        std::memcpy(output, samples.data(), frames * sizeof(float));
        return quint32(frames);
    }
    size_t consumed = 0;
    size_t produced = 0;
    // Zero produced frames still count as success, since the resampler may hold early input back.
    if (soxr_process(resampler_, samples.data(), samples.size(), &consumed, output, capacity, &produced))
        return std::nullopt;
    return quint32(produced);
}

// Folds the channels into one by their mean.
std::span<const float> AudioConverter::mono(const AudioBuffer& input)
{
    const quint32 channels = input_.channelCount;
    if (channels == 1)
        return input.samples.first(input.frameLength);
    // The returned span points into mixed_ and is valid only until the next call.
    mixed_.resize(input.frameLength);
    const float scale = 1.0f / float(channels);
    for (quint32 frame = 0; frame < input.frameLength; ++frame) {
        float sum = 0;
        for (quint32 channel = 0; channel < channels; ++channel)
            sum += input.samples[size_t(frame) * channels + channel];
        mixed_[frame] = sum * scale;
    }
    return mixed_;
}
