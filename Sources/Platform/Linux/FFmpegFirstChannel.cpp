#include "Platform/Linux/FFmpegFirstChannel.h"

#include "Platform/MediaDecodingError.h"

#include <limits>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace {
// Frame counts of the callers' buffers are 32-bit.
constexpr size_t maximumSampleCount = std::numeric_limits<uint32_t>::max();
// The rates recordings are made at, from old telephone codecs to 768 kHz studio masters. A
// header may claim any rate, and the resampler's filter for a ratio far outside these
// takes seconds and hundreds of megabytes to build, with no way to stop it.
constexpr int lowestSampleRate = 1000;
constexpr int highestSampleRate = 768000;

QString errorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return QString::fromUtf8(text);
}
} // namespace

FFmpegFirstChannel::FFmpegFirstChannel(int sampleRate, std::vector<float>& samples)
    : sampleRate_(sampleRate), samples_(samples)
{
}

void FFmpegFirstChannel::append(const AVFrame& frame)
{
    if (!resampler_ || frame.sample_rate != inputRate_ || frame.format != inputFormat_
        || frame.ch_layout.nb_channels != inputChannels_) {
        finish();
        configure(frame);
    }
    convert(const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
}

void FFmpegFirstChannel::finish()
{
    if (resampler_)
        convert(nullptr, 0);
}

// Mixing with a matrix that takes only the first input channel, so a stereo file gives its
// left channel, not a down-mix.
void FFmpegFirstChannel::configure(const AVFrame& frame)
{
    resampler_.reset();
    if (frame.sample_rate < lowestSampleRate || frame.sample_rate > highestSampleRate)
        throw MediaDecodingError(MediaDecodingError::Kind::converterUnavailable);
    AVChannelLayout input{};
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_copy(&input, &frame.ch_layout) < 0)
        av_channel_layout_default(&input, frame.ch_layout.nb_channels);
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    SwrContext* resampler = nullptr;
    int error = swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_FLT, sampleRate_, &input,
                                    AVSampleFormat(frame.format), frame.sample_rate, 0, nullptr);
    resampler_.reset(resampler);
    const int channels = input.nb_channels;
    av_channel_layout_uninit(&input);
    if (error >= 0 && channels > 0) {
        std::vector<double> firstChannel(size_t(channels), 0.0);
        firstChannel[0] = 1.0;
        error = swr_set_matrix(resampler_.get(), firstChannel.data(), channels);
    }
    if (error < 0 || channels <= 0 || swr_init(resampler_.get()) < 0) {
        resampler_.reset();
        throw MediaDecodingError(MediaDecodingError::Kind::converterUnavailable);
    }
    inputRate_ = frame.sample_rate;
    inputFormat_ = frame.format;
    inputChannels_ = frame.ch_layout.nb_channels;
}

void FFmpegFirstChannel::convert(const uint8_t** input, int inputCount)
{
    const int capacity = swr_get_out_samples(resampler_.get(), inputCount);
    if (capacity < 0)
        throw MediaDecodingError(MediaDecodingError::Kind::conversionFailed, errorText(capacity));
    const size_t start = samples_.size();
    if (start + size_t(capacity) > maximumSampleCount)
        throw MediaDecodingError(MediaDecodingError::Kind::tooLong);
    try {
        samples_.resize(start + size_t(capacity));
    } catch (const std::bad_alloc&) {
        throw MediaDecodingError(MediaDecodingError::Kind::tooLong);
    }
    auto* output = reinterpret_cast<uint8_t*>(samples_.data() + start);
    const int converted = swr_convert(resampler_.get(), &output, capacity, input, inputCount);
    if (converted < 0) {
        samples_.resize(start);
        throw MediaDecodingError(MediaDecodingError::Kind::conversionFailed, errorText(converted));
    }
    samples_.resize(start + size_t(converted));
}
