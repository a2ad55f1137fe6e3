#pragma once

#include <QtGlobal>

// Sample rate and channel count of 32-bit float audio. A rate of 0 or no channel means
// the device gave no usable format.
struct AudioFormat {
    double sampleRate = 0;
    quint32 channelCount = 0;

    bool isValid() const { return sampleRate > 0 && channelCount > 0; }
    bool operator==(const AudioFormat&) const = default;
};
