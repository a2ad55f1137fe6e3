#include "Platform/Linux/FFmpegMediaDecoder.h"

#include "Platform/Linux/FFmpegAudioReader.h"
#include "Platform/Linux/FFmpegFirstChannel.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace {
// Progress is reported in steps of at least this share of the file.
constexpr double progressStep = 0.01;
// Containers take the sizes of their tables and tags from the file, and a few hundred bytes
// can ask for gigabytes. The largest block a real recording needs, the index of a day of
// audio, is a fraction of this.
constexpr size_t maximumBlockSize = 256 * 1024 * 1024;
} // namespace

FFmpegMediaDecoder::FFmpegMediaDecoder()
{
    av_log_set_level(AV_LOG_FATAL);
    av_max_alloc(maximumBlockSize);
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
