#pragma once

#include "Platform/MediaDecodingError.h"

#include <QString>
#include <functional>
#include <stop_token>
#include <vector>

// Reads the sound of an audio or video file. Only the named file is read: references
// inside it to other files or to the network are refused.
class MediaDecoder {
public:
    // The share of the file read so far, 0...1, rising; called on the decoding thread.
    using Progress = std::function<void(double fraction)>;

    virtual ~MediaDecoder() = default;

    // The first channel of the file's main audio stream, resampled to sampleRate, as
    // 32-bit float samples. Blocks its caller until the whole file is decoded; may run on
    // any thread. Throws MediaDecodingError; a stop request ends it early with `cancelled`.
    virtual std::vector<float> decode(const QString& path, int sampleRate, const Progress& progress,
                                      std::stop_token stop) = 0;

    // The installed decoder: the program installs the system's at start, a test its fake.
    static MediaDecoder& shared();
    static void setShared(MediaDecoder* decoder);
};
