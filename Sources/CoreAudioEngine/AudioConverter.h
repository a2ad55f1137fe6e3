#pragma once

#include "Platform/AudioBuffer.h"

#include <memory>
#include <optional>
#include <vector>

struct soxr;

// Converts a stream of buffers to mono at another rate. The resampler keeps its history
// from one buffer to the next, so consecutive buffers join without seams; it holds back a
// few milliseconds that come out with later buffers. Equal rates pass samples unchanged.
class AudioConverter {
public:
    // Nothing when either format is invalid or the target has more than one channel.
    static std::unique_ptr<AudioConverter> make(AudioFormat input, AudioFormat output);
    ~AudioConverter();

    // Writes at most capacity output frames; nothing when the input does not match the
    // converter's input format or the resampler fails.
    std::optional<quint32> convert(const AudioBuffer& input, float* output, quint32 capacity);

    AudioFormat inputFormat() const { return input_; }

private:
    AudioConverter(AudioFormat input, soxr* resampler);
    std::span<const float> mono(const AudioBuffer& input);

    AudioFormat input_;
    soxr* resampler_ = nullptr;
    std::vector<float> mixed_;
};
