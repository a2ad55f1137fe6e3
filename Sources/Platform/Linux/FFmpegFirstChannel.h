#pragma once

#include "Platform/Linux/FFmpegHandle.h"

#include <vector>

// The first channel of decoded audio frames, resampled to one rate, appended to a sample
// list. The resampler keeps its history from frame to frame and is set up again, after
// giving out what it held, when a frame arrives in another format. Throws
// MediaDecodingError (converterUnavailable, also for a rate outside 1 to 768 kHz;
// conversionFailed; tooLong).
class FFmpegFirstChannel {
public:
    FFmpegFirstChannel(int sampleRate, std::vector<float>& samples);

    void append(const AVFrame& frame);
    // Gives out what the resampler still holds; call once after the last frame.
    void finish();

private:
    void configure(const AVFrame& frame);
    void convert(const uint8_t** input, int inputCount);

    int sampleRate_;
    std::vector<float>& samples_;
    FFmpegHandle<SwrContext> resampler_;
    int inputRate_ = 0;
    int inputFormat_ = -1;
    int inputChannels_ = 0;
};
