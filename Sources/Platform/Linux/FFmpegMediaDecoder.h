#pragma once

#include "Platform/MediaDecoder.h"

// Decodes with FFmpeg (libavformat, libavcodec, libswresample), streaming: only the
// resampled samples are kept, never the whole file in its own format.
class FFmpegMediaDecoder final : public MediaDecoder {
public:
    // Quiets FFmpeg's own messages on standard error (what goes wrong reaches the caller) and
    // limits the size of the blocks FFmpeg allocates, for the whole process.
    FFmpegMediaDecoder();

    std::vector<float> decode(const QString& path, int sampleRate, const Progress& progress,
                              std::stop_token stop) override;
};
