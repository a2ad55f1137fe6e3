#include "Platform/Linux/FFmpegMediaDecoder.h"

#include "Platform/Linux/FFmpegAudioReader.h"
#include "Platform/Linux/FFmpegFirstChannel.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

namespace {
// Progress is reported in steps of at least this share of the file.
constexpr double progressStep = 0.01;
} // namespace

FFmpegMediaDecoder::FFmpegMediaDecoder()
{
    av_log_set_level(AV_LOG_FATAL);
}

std::vector<float> FFmpegMediaDecoder::decode(const QString& path, int sampleRate, const Progress& progress,
                                              std::stop_token stop)
{
    FFmpegAudioReader reader(path);
    std::vector<float> samples;
    FFmpegFirstChannel firstChannel(sampleRate, samples);
    bool anyFrame = false;
    double reported = 0;
    while (const AVFrame* frame = reader.nextFrame()) {
        if (stop.stop_requested())
            throw MediaDecodingError(MediaDecodingError::Kind::cancelled);
        anyFrame = anyFrame || frame->nb_samples > 0;
        firstChannel.append(*frame);
        if (const double fraction = reader.fractionRead(); progress && fraction >= reported + progressStep) {
            reported = fraction;
            progress(fraction);
        }
    }
    if (!anyFrame)
        throw MediaDecodingError(MediaDecodingError::Kind::noAudio);
    firstChannel.finish();
    if (progress)
        progress(1.0);
    return samples;
}
