#pragma once

#include <vector>

namespace FileTranscriberService {

// A file's sound as the speech engine takes it.
struct DecodedAudio {
    // 16 kHz, one channel.
    std::vector<float> samples;
    // samples.size() / 16000, in seconds.
    double duration = 0;
};

} // namespace FileTranscriberService
